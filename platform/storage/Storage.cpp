#include "platform/storage/Storage.h"

#include <cstdio>

namespace tw {

namespace {
// A web build without threads commits on the main loop, between frames (see EndFrame).
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kWriterThread = false;
#else
constexpr bool kWriterThread = true;
#endif
}  // namespace

Storage::Storage(World& world)
    : folder_(std::make_unique<DataFolder>(world.settings().dataRoot.empty()
                                               ? DataFolder::DefaultRoot()
                                               : world.settings().dataRoot)),
      journal_(std::make_unique<Journal>(folder_->Root())) {
    // Before any file is read: the files of the last commit the previous run began are put
    // in place whole, or its torn record is dropped.
    Journal::Replay replay = journal_->ReplayAtStart();
    if (!replay.message.empty())
        std::fprintf(stderr, "tombwright: %s\n", replay.message.c_str());
    // Before the writer exists, so none of this process's own writes can be under way.
    folder_->RemoveStaleTemporaries();
    Journal* journal = journal_.get();
    writer_ = std::make_unique<SaveWriter>(
        [journal](std::span<const FileSave> files) { return journal->Commit(files); }, "tombwright",
        kWriterThread);
    folder_->ShowPendingSaves(writer_.get());
    // What the journal holds but the device would not take yet reads as saved, and is
    // committed again with this run's first saves.
    for (FileSave& f : replay.left) {
        if (f.removed)
            writer_->Remove(f.name);
        else
            writer_->Request(f.name, std::move(f.bytes));
    }
    writer_->Publish();
}

Storage::~Storage() {
    folder_->ShowPendingSaves(nullptr);
    writer_.reset();  // flushes
}

DataFolder& Storage::folder() {
    return *folder_;
}

Status Storage::Save(std::string_view name, std::vector<uint8_t> bytes) {
    if (!saving || IsKept(name))
        return Status::Ok();
    auto path = folder_->Path(name);
    if (!path)
        return Error{"cannot save: " + path.error()};
    if (IsStorageName(name))
        return Error{"cannot save " + path->string() + ": the name is the storage layer's own"};
    // However its owner read it: a file the device would not give is not written over.
    if (UnreadableReason(*path))
        return Status::Ok();
    ++requested_;
    writer_->Request(name, std::move(bytes));
    return Status::Ok();
}

void Storage::Flush() {
    Wait();
}

void Storage::Wait() {
    if (inFrame_ && writer_->Pending() > 0)
        ++frameWaits_;
    writer_->Flush();
}

std::vector<std::string> Storage::FailureSummary() {
    return writer_->FailureSummary();
}

std::vector<std::string> Storage::Unsaved() const {
    return writer_->Unsaved();
}

bool Storage::FlushAndReport() {
    Flush();
    for (const std::string& line : FailureSummary())
        std::fprintf(stderr, "tombwright: %s\n", line.c_str());
    return !Unsaved().empty();
}

void Storage::EndFrame() {
    writer_->Publish();
    if (!kWriterThread)
        writer_->CommitPending();
    inFrame_ = false;
}

SaveFile Storage::Load(std::string_view name) {
    SaveFile file;
    ReadFailure why = ReadFailure::None;
    auto bytes = folder_->Read(name, kMaxSaveBytes, &why);
    if (bytes) {
        file.state = SaveFile::State::Read;
        file.bytes = std::move(bytes).value();
        return file;
    }
    file.error = bytes.error();
    switch (why) {
        case ReadFailure::Missing:
            if (DataFolder::ValidateName(name)) {
                file.state = SaveFile::State::Missing;
                return file;
            }
            break;
        case ReadFailure::TooLarge:
            file.state = SaveFile::State::Rejected;
            return file;
        case ReadFailure::None:
        case ReadFailure::NotRegular:
        case ReadFailure::IoError:
            break;
    }
    // Not necessarily damaged: a full file table or a passing device fault looks the same.
    // The file stays where it is, and this run does not write over it.
    file.state = SaveFile::State::Unreadable;
    kept_.emplace(name);
    std::fprintf(stderr, "tombwright: %s; it is left as it is, and this run will not save it\n",
                 file.error.c_str());
    return file;
}

bool Storage::Reject(std::string_view name, std::string_view reason) {
    auto located = folder_->Path(name);
    const std::string path = located ? located->string() : std::string(name);
    auto aside = folder_->MoveAside(name);
    if (aside) {
        std::fprintf(stderr, "tombwright: %s: %.*s; kept as %s, and defaults are used instead\n",
                     path.c_str(), static_cast<int>(reason.size()), reason.data(),
                     aside->string().c_str());
        return true;
    }
    kept_.emplace(name);
    std::fprintf(stderr,
                 "tombwright: %s: %.*s; it could not be moved aside (%s), so this run will not "
                 "save it\n",
                 path.c_str(), static_cast<int>(reason.size()), reason.data(),
                 aside.error().c_str());
    return false;
}

}  // namespace tw
