#include "platform/storage/Journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <map>

#include "platform/storage/DataFolder.h"

namespace tw {
namespace fs = std::filesystem;

namespace {

constexpr std::array<uint8_t, 4> kMagic = {'T', 'W', 'J', '1'};
constexpr size_t kHeaderBytes = 12;             // magic, file count, payload bytes
constexpr uint32_t kRemovedSize = 0xFFFFFFFFu;  // a file's size that marks its removal

const std::array<uint32_t, 256>& CrcTable() {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    return table;
}

uint32_t Crc32(std::span<const uint8_t> bytes) {
    const auto& table = CrcTable();
    uint32_t c = 0xFFFFFFFFu;
    for (uint8_t b : bytes)
        c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void PutU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t GetU32(std::span<const uint8_t> b, size_t at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// One record at the start of `b`, or nothing when it is torn, damaged or not a record.
bool DecodeRecord(std::span<const uint8_t> b, std::vector<FileSave>& files, size_t& used) {
    if (b.size() < kHeaderBytes + 4 || !std::equal(kMagic.begin(), kMagic.end(), b.begin()))
        return false;
    const uint32_t count = GetU32(b, 4);
    const uint64_t payload = GetU32(b, 8);
    if (payload > b.size() - kHeaderBytes - 4)
        return false;
    const size_t end = kHeaderBytes + static_cast<size_t>(payload);
    if (Crc32(b.first(end)) != GetU32(b, end))
        return false;
    // Checked, so what follows is what a commit wrote; the bounds are checked all the same.
    size_t at = kHeaderBytes;
    files.clear();
    for (uint32_t i = 0; i < count; ++i) {
        if (end - at < 2)
            return false;
        const size_t nameLength = static_cast<size_t>(b[at]) | static_cast<size_t>(b[at + 1]) << 8;
        at += 2;
        if (end - at < nameLength + 4)
            return false;
        std::string name(b.begin() + at, b.begin() + at + nameLength);
        at += nameLength;
        const uint32_t size = GetU32(b, at);
        at += 4;
        if (size == kRemovedSize) {
            files.push_back({std::move(name), {}, true});
            continue;
        }
        if (end - at < size)
            return false;
        files.push_back(
            {std::move(name), std::vector<uint8_t>(b.begin() + at, b.begin() + at + size)});
        at += size;
    }
    if (at != end)
        return false;
    used = end + 4;
    return true;
}

Error Errno(std::string_view action, const fs::path& path, int error) {
    return Error{std::string(action) + " " + path.string() + ": " + std::strerror(error)};
}

// The newest bytes of each file over `records`, in the order each file first appears.
std::vector<FileSave> Merge(std::vector<std::vector<FileSave>>& records) {
    std::vector<FileSave> merged;
    std::map<std::string, size_t, std::less<>> at;
    for (auto& record : records) {
        for (FileSave& f : record) {
            if (auto it = at.find(f.name); it != at.end()) {
                merged[it->second] = std::move(f);
            } else {
                at.emplace(f.name, merged.size());
                merged.push_back(std::move(f));
            }
        }
    }
    return merged;
}

// Something a removal would remove: anything under that name but a folder.
bool Removable(const fs::path& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// The file `f` of a commit put in place, or removed.
Status Apply(const fs::path& root, const FileSave& f) {
    const fs::path target = root / f.name.substr(1);
    return f.removed ? RemoveFile(target) : ReplaceFile(target, f.bytes);
}

// True when `f` would change nothing on the device.
bool InPlace(const fs::path& root, const FileSave& f) {
    const fs::path target = root / f.name.substr(1);
    return f.removed ? !Removable(target) : HoldsBytes(target, f.bytes);
}

}  // namespace

std::vector<uint8_t> EncodeJournalRecord(std::span<const FileSave> files) {
    std::vector<uint8_t> out(kMagic.begin(), kMagic.end());
    PutU32(out, static_cast<uint32_t>(files.size()));
    PutU32(out, 0);  // the payload's size, once known
    for (const FileSave& f : files) {
        PutU16(out, static_cast<uint16_t>(f.name.size()));
        out.insert(out.end(), f.name.begin(), f.name.end());
        if (f.removed) {
            PutU32(out, kRemovedSize);
            continue;
        }
        PutU32(out, static_cast<uint32_t>(f.bytes.size()));
        out.insert(out.end(), f.bytes.begin(), f.bytes.end());
    }
    const uint32_t payload = static_cast<uint32_t>(out.size() - kHeaderBytes);
    for (int i = 0; i < 4; ++i)
        out[8 + i] = static_cast<uint8_t>(payload >> (8 * i));
    PutU32(out, Crc32(out));
    return out;
}

JournalContent DecodeJournal(std::span<const uint8_t> bytes) {
    JournalContent content;
    std::vector<FileSave> files;
    size_t used = 0;
    while (content.completeBytes < bytes.size() &&
           DecodeRecord(bytes.subspan(content.completeBytes), files, used)) {
        content.records.push_back(std::move(files));
        content.completeBytes += used;
    }
    content.tornTail = content.completeBytes < bytes.size();
    return content;
}

Journal::Journal(fs::path root) : root_(std::move(root)), path_(root_ / kName.substr(1)) {}

Journal::~Journal() {
    if (fd_ >= 0)
        ::close(fd_);
}

Status Journal::Open() {
    if (fd_ >= 0)
        return Status::Ok();
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd_ < 0)
        return Errno("cannot open", path_, errno);
    struct stat st;
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        return Error{"cannot use " + path_.string() + ": not a regular file"};
    }
    size_ = static_cast<uint64_t>(st.st_size);
    return Status::Ok();
}

Status Journal::Append(std::span<const uint8_t> record) {
    if (Status opened = Open(); !opened)
        return opened;
    size_t done = 0;
    Status result;
    while (done < record.size()) {
        const ssize_t n = ::pwrite(fd_, record.data() + done, record.size() - done,
                                   static_cast<off_t>(size_ + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            result = Errno("cannot write", path_, errno);
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (result && ::fdatasync(fd_) != 0)
        result = Errno("cannot flush", path_, errno);
    if (!result) {
        // Cut back what was written, so no torn record stands before the next one.
        (void)::ftruncate(fd_, static_cast<off_t>(size_));
        return result;
    }
    size_ += record.size();
    NoteWriteStep(WriteStep::Journal);
    return Status::Ok();
}

void Journal::Empty() {
    // Not flushed: should the emptying be lost, the next start applies records whose files
    // are already on the device, which changes nothing; the next append's flush covers it.
    if (fd_ >= 0 && ::ftruncate(fd_, 0) == 0) {
        size_ = 0;
        NoteWriteStep(WriteStep::Emptied);
    }
}

Result<size_t> Journal::Commit(std::span<const FileSave> files) {
    if (Status opened = Open(); !opened)
        return Error{opened.error()};
    // Behind records not yet emptied every file goes in, unchanged or not: a start would
    // apply those older records first, and only a newer record can put a file back.
    const bool behindRecords = size_ > 0;
    std::vector<FileSave> changed;
    for (const FileSave& f : files) {
        if (behindRecords || !InPlace(root_, f))
            changed.push_back(f);
    }
    if (changed.empty())
        return size_t{0};
    if (Status appended = Append(EncodeJournalRecord(changed)); !appended)
        return Error{appended.error()};
    for (const FileSave& f : changed) {
        if (Status placed = Apply(root_, f); !placed)
            return Error{placed.error()};
    }
    Status synced = SyncFolder(root_);
    NoteWriteStep(WriteStep::FolderFlush);
    if (!synced)
        return Error{synced.error()};
    Empty();
    return changed.size();
}

Journal::Replay Journal::ReplayAtStart() {
    Replay replay;
    struct stat st;
    if (::lstat(path_.c_str(), &st) != 0)
        return replay;  // no journal: nothing was ever committed here, or it was removed
    ReadFailure why = ReadFailure::None;
    auto bytes = ReadWholeFile(path_, kMaxJournalBytes, &why);
    if (!bytes) {
        // Perhaps complete records the device would not give this time: left for the next
        // start, and this run's commits go after them.
        replay.message = bytes.error() + "; the saves it may hold are left for the next start";
        return replay;
    }
    if (bytes->empty())
        return replay;
    JournalContent content = DecodeJournal(bytes.value());
    for (const auto& record : content.records) {
        for (const FileSave& f : record) {
            Status valid = DataFolder::ValidateName(f.name);
            if (valid && IsStorageName(f.name))
                valid = Error{"'" + f.name + "' is one of the storage layer's own files"};
            if (!valid) {
                auto aside = DataFolder(root_).MoveAside(kName);
                replay.message =
                    path_.string() + ": " + valid.error() + "; " +
                    (aside ? "kept as " + aside->string() + ", not applied" : aside.error());
                return replay;
            }
        }
    }
    replay.records = content.records.size();
    replay.droppedTorn = content.tornTail;
    std::vector<FileSave> merged = Merge(content.records);
    Status result;
    for (const FileSave& f : merged) {
        if (InPlace(root_, f))
            continue;
        if (Status placed = Apply(root_, f); !placed) {
            result = placed;
            break;
        }
        ++replay.written;
    }
    if (result && replay.written > 0)
        result = SyncFolder(root_);
    if (!result) {
        replay.left = std::move(merged);
        replay.message = result.error() + "; the last saves of the previous run are kept in " +
                         path_.string() + " and written again";
        return replay;
    }
    if (replay.droppedTorn) {
        replay.message = path_.string() + ": the previous run ended while saving; its last " +
                         std::to_string(bytes->size() - content.completeBytes) +
                         " bytes of saves were never complete and are dropped";
    }
    // Emptied and flushed before anything else is written, so the records applied here
    // cannot be applied once more over newer files.
    if (Status opened = Open(); opened && ::ftruncate(fd_, 0) == 0 && ::fsync(fd_) == 0)
        size_ = 0;
    return replay;
}

}  // namespace tw
