// The start-up replay of the data folder's journal, fed a journal in any state a crash, a full
// disk or a hostile user can leave: arbitrary bytes, and the same bytes with every record's
// checksum made right again, so that damaged records also reach the code behind the checksum.
// Each input is replayed into a fresh folder holding a few saves and a folder in a save's
// place, beside a file outside it. What must hold:
//   - nothing outside the data folder is written;
//   - the reader takes only what a commit writes: its records, encoded again, are the bytes
//     it took, and whatever follows them is a torn tail;
//   - a journal naming a file outside the folder is moved into rejected/ and changes nothing;
//   - otherwise the folder ends up holding exactly the saves before it with the complete
//     records applied in order (the newest bytes, or the removal, of each file), nothing of
//     the torn tail, and an empty journal; a record whose file cannot be put in place keeps
//     the journal as it was and hands back every file of the records.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <set>
#include <span>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/storage/DataFolder.h"
#include "platform/storage/Journal.h"

namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;  // file name -> bytes

// Memory-backed when the system has it: the replay flushes every file it writes.
const fs::path& Scratch() {
    static const fs::path dir = [] {
        const fs::path base = fs::is_directory("/dev/shm") && ::access("/dev/shm", W_OK) == 0
                                  ? fs::path("/dev/shm")
                                  : fs::temp_directory_path();
        fs::path d = base / ("tombwright-fuzz-journal-" + std::to_string(::getpid()));
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(Scratch(), ec);
        });
        return d;
    }();
    return dir;
}

const Files kBefore = {{"GameData.save", "wood 3"}, {"Land_0.save", "paid 10"}};
constexpr const char* kFolderInPlace = "Blocked.save";  // a folder where a save could go
constexpr const char* kOutside = "outside.save";

std::string Slurp(const fs::path& p) {
    auto bytes = tw::ReadWholeFile(p, 1u << 20);
    if (!bytes)
        tw::fuzz::Fail("cannot read back", bytes.error());
    return {bytes->begin(), bytes->end()};
}

// The regular files of the data folder but the journal; fails on anything else there.
Files Saves(const fs::path& root) {
    Files files;
    for (const auto& e : fs::directory_iterator(root)) {
        const std::string name = e.path().filename().string();
        if (name == ".tw-journal" || name == "rejected" || name == kFolderInPlace)
            continue;
        if (name.starts_with(".tw-write-"))
            tw::fuzz::Fail("a temporary file was left behind", name);
        if (!e.is_regular_file() || e.is_symlink())
            tw::fuzz::Fail("the replay made something other than a file", name);
        files[name] = Slurp(e.path());
    }
    return files;
}

void CheckOutsideUntouched() {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(Scratch()))
        names.insert(e.path().filename().string());
    if (names != std::set<std::string>{"data", kOutside})
        tw::fuzz::Fail("something was written beside the data folder");
    if (Slurp(Scratch() / kOutside) != "untouched")
        tw::fuzz::Fail("the file outside the folder changed");
    if (!fs::is_directory(Scratch() / "data" / kFolderInPlace) ||
        !fs::is_empty(Scratch() / "data" / kFolderInPlace))
        tw::fuzz::Fail("the folder in a save's place changed");
}

void Replay(std::span<const uint8_t> journal) {
    std::error_code ec;
    fs::remove_all(Scratch(), ec);
    const fs::path root = Scratch() / "data";
    fs::create_directories(root / kFolderInPlace);
    tw::fuzz::WriteFile(Scratch() / kOutside, reinterpret_cast<const uint8_t*>("untouched"), 9);
    for (const auto& [name, bytes] : kBefore)
        tw::fuzz::WriteFile(root / name, reinterpret_cast<const uint8_t*>(bytes.data()),
                            bytes.size());
    tw::fuzz::WriteFile(root / ".tw-journal", journal.data(), journal.size());

    // The reader: only a commit's own encoding counts as a record.
    const tw::JournalContent content = tw::DecodeJournal(journal);
    std::vector<uint8_t> again;
    bool named = true;  // every name one of the folder's
    for (const auto& record : content.records) {
        const std::vector<uint8_t> encoded = tw::EncodeJournalRecord(record);
        again.insert(again.end(), encoded.begin(), encoded.end());
        for (const tw::FileSave& f : record) {
            named =
                named && tw::DataFolder::ValidateName(f.name).ok() && !tw::IsStorageName(f.name);
            if (f.removed && !f.bytes.empty())
                tw::fuzz::Fail("a removal with bytes", f.name);
        }
    }
    if (content.completeBytes != again.size() ||
        !std::equal(again.begin(), again.end(), journal.begin()))
        tw::fuzz::Fail("the reader took bytes a commit does not write");
    if (content.tornTail != (content.completeBytes < journal.size()))
        tw::fuzz::Fail("a tail behind the records is not called torn");

    tw::Journal::Replay replay = tw::Journal(root).ReplayAtStart();
    CheckOutsideUntouched();
    Files model = kBefore;
    if (!named) {
        if (fs::exists(root / ".tw-journal") || replay.records != 0 || !replay.left.empty())
            tw::fuzz::Fail("a journal naming a file outside the folder was used");
        if (Saves(root) != kBefore)
            tw::fuzz::Fail("a journal naming a file outside the folder changed the saves");
        const auto aside = fs::directory_iterator(root / "rejected");
        if (aside == fs::directory_iterator() ||
            Slurp(aside->path()) != std::string(journal.begin(), journal.end()))
            tw::fuzz::Fail("the refused journal was not kept in rejected/");
        return;
    }
    // The model: the files before, with every complete record applied in order.
    size_t changes = 0;
    Files applied = kBefore;
    std::map<std::string, const tw::FileSave*> newest;
    for (const auto& record : content.records) {
        for (const tw::FileSave& f : record) {
            const std::string name = f.name.substr(1);
            newest[name] = &f;
            if (f.removed)
                applied.erase(name);
            else if (name != kFolderInPlace)
                applied[name] = std::string(f.bytes.begin(), f.bytes.end());
        }
    }
    for (const auto& [name, f] : newest) {
        const auto before = kBefore.find(name);
        const bool was = before != kBefore.end();
        if (name == kFolderInPlace)
            continue;
        if (f->removed ? was
                       : !was || before->second != std::string(f->bytes.begin(), f->bytes.end()))
            ++changes;
    }
    const bool blocked = newest.contains(kFolderInPlace) && !newest[kFolderInPlace]->removed;
    if (replay.records != content.records.size() || replay.droppedTorn != content.tornTail)
        tw::fuzz::Fail("the replay counts other records than the reader");
    if (blocked) {
        // The folder cannot become a file: the records are kept whole, for the game to try.
        if (replay.left.size() != newest.size() || replay.message.empty())
            tw::fuzz::Fail("a record that could not be put in place was not handed back");
        if (Slurp(root / ".tw-journal") != std::string(journal.begin(), journal.end()))
            tw::fuzz::Fail("the journal of a record not yet in place changed");
        for (const tw::FileSave& f : replay.left)
            if (*newest[f.name.substr(1)] != f)
                tw::fuzz::Fail("the files handed back are not the newest", f.name);
        for (const auto& [name, bytes] : Saves(root)) {
            const bool fromBefore = kBefore.contains(name) && kBefore.at(name) == bytes;
            const bool fromRecords = applied.contains(name) && applied.at(name) == bytes;
            if (!fromBefore && !fromRecords)
                tw::fuzz::Fail("a file holds bytes from neither the folder nor the records", name);
        }
        return;
    }
    model = applied;
    if (!replay.left.empty())
        tw::fuzz::Fail("files were handed back with nothing in the way", replay.message);
    if (Saves(root) != model)
        tw::fuzz::Fail("the folder is not the saves with the complete records applied");
    if (replay.written != changes)
        tw::fuzz::Fail("the replay wrote other files than those the records change");
    if (fs::file_size(root / ".tw-journal") != 0)
        tw::fuzz::Fail("the journal was not emptied");
    if (content.tornTail && replay.message.find("never complete") == std::string::npos)
        tw::fuzz::Fail("a dropped tail was not reported", replay.message);
}

// `bytes` with the checksum of each record (as far as its header's sizes reach) made right.
bool Sealed(std::vector<uint8_t>& bytes) {
    bool changed = false;
    size_t at = 0;
    while (bytes.size() - at >= 16 && std::memcmp(bytes.data() + at, "TWJ1", 4) == 0) {
        uint32_t payload = 0;
        std::memcpy(&payload, bytes.data() + at + 8, 4);  // little-endian hosts only
        if (payload > bytes.size() - at - 16)
            break;
        const size_t end = at + 12 + payload;
        const std::vector<uint8_t> whole(bytes.begin() + at, bytes.begin() + end);
        uint32_t crc = 0xFFFFFFFFu;
        for (uint8_t b : whole) {
            crc ^= b;
            for (int k = 0; k < 8; ++k)
                crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
        }
        crc ^= 0xFFFFFFFFu;
        uint32_t old = 0;
        std::memcpy(&old, bytes.data() + end, 4);
        if (old != crc) {
            std::memcpy(bytes.data() + end, &crc, 4);
            changed = true;
        }
        at = end + 4;
    }
    return changed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Replay(std::span<const uint8_t>(data, size));
    std::vector<uint8_t> sealed(data, data + size);
    if (Sealed(sealed))
        Replay(sealed);
    return 0;
}
