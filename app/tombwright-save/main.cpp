// tombwright-save: shows a save file as JSON and writes one back from JSON, so a save can be
// inspected, diffed and edited by hand. `show` followed by `write` reproduces every file the
// game writes byte for byte; files laid out otherwise come back in the game's own layout.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/production/MachineFile.h"
#include "game/state/SaveFormat.h"
#include "game/state/SaveJson.h"
#include "platform/storage/DataFolder.h"
#include "platform/storage/FolderLock.h"
#include "platform/storage/Journal.h"

namespace {

// These are the exit statuses kUsageText promises, so the two have to be changed together.
constexpr int kDone = 0;
constexpr int kRejected = 1;
constexpr int kUsage = 2;

constexpr std::string_view kUsageText =
    "Usage: tombwright-save show FILE\n"
    "       tombwright-save write game|unlockable|grave FILE < JSON\n"
    "       tombwright-save --help\n"
    "\n"
    "show   prints the save file FILE (the game record, an unlockable's or a grave's) as\n"
    "       JSON, with a \"kind\" field naming which it is. A machine's own file\n"
    "       (KEY.MachineQueue.save, KEY.MachineStock.save) is shown as kind \"machine\";\n"
    "       it is JSON already and is edited as text.\n"
    "write  reads that JSON on standard input and replaces FILE atomically with the save\n"
    "       file it describes; FILE's folder must exist, and no game may be playing on it.\n"
    "\n"
    "For every file the game writes, show then write gives back the same bytes. A file\n"
    "written otherwise may hold the same record in other bytes: a string length written\n"
    "with more bytes than it needs, a guidance id stored once and referred to again, other\n"
    "object ids or another record order. show accepts these, and write then gives the\n"
    "record in the game's own layout, so the bytes differ though the record is the same.\n"
    "\n"
    "Exit status: 0 done; 1 the file or the JSON was rejected, or could not be read or\n"
    "written (nothing is changed then); 2 wrong arguments.\n";

// Returns the exit status, so that callers can report and leave in one statement.
int UsageError(const std::string& message) {
    std::cerr << "tombwright-save: " << message << "\n"
              << "Try 'tombwright-save --help'.\n";
    return kUsage;
}

// Messages go to standard error, which keeps standard output to the JSON alone when it is piped
// into a file.
int Rejected(const std::string& file, const std::string& message) {
    std::cerr << "tombwright-save: " << file << ": " << message << "\n";
    return kRejected;
}

// The size is compared first, because the subtraction would wrap around for a string shorter than
// the ending.
bool EndsWith(std::string_view s, std::string_view end) {
    return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

// A machine's file is a JSON object of whole numbers >= 0 and an optional "stock" list of
// them; anything else is rejected as the game would reject it.
int ShowMachineFile(const std::string& file, const std::vector<uint8_t>& bytes) {
    // The ordered type keeps the fields in the file's own order when they are printed again.
    const auto json = nlohmann::ordered_json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        return Rejected(file, "not a valid machine file: not a JSON object");
    }
    nlohmann::ordered_json out;
    out["kind"] = "machine";
    for (const auto& [name, value] : json.items()) {
        const bool list = name == "stock" && value.is_array();
        // A single value is wrapped in a one-element list so that both forms go through the same
        // check: "stock": [3, 0] tests 3 and 0, while a plain 5 tests only 5. A list under any
        // other name is wrapped as well and then refused, since a list is not a number. An empty
        // stock list passes.
        for (const auto& v : list ? value : nlohmann::ordered_json::array({value})) {
            // The type test has to come first, because get throws on a string or a list. 2.0 is
            // refused as a float, and an unsigned value too large for int64_t turns negative in
            // the conversion and is refused as well.
            if (!v.is_number_integer() || v.get<int64_t>() < 0 || v.get<int64_t>() > INT32_MAX) {
                return Rejected(file, "not a valid machine file: field '" + name +
                                          "' is not a whole number from 0 to 2147483647");
            }
        }
        out[name] = value;
    }
    std::cout << out.dump(2) << "\n";
    // Flushing here brings out a write error, such as a full disk, while it can still change the
    // exit status.
    return std::cout.flush() ? kDone : Rejected(file, "cannot write to standard output");
}

int Show(const std::string& file) {
    // Machine files are recognised by name and the other kinds by content. This is settled before
    // reading, because the size cap depends on it.
    const bool machine =
        EndsWith(file, ".MachineQueue.save") || EndsWith(file, ".MachineStock.save");
    auto bytes = tw::ReadWholeFile(file, machine ? tw::kMachineFileMaxBytes : tw::kMaxReadBytes);
    if (!bytes) {
        return Rejected(file, bytes.error());
    }
    if (machine) {
        return ShowMachineFile(file, *bytes);
    }
    auto kind = tw::DetectSaveKind(*bytes);
    if (!kind) {
        return Rejected(file, "not a valid save file: " + kind.error());
    }
    nlohmann::ordered_json json;
    switch (*kind) {
        case tw::SaveKind::Game:
            // Each decoder's result is dereferenced without a check, so DetectSaveKind may report
            // a kind only for bytes that the matching decoder accepts.
            json = tw::GameDataToJson(*tw::DecodeGameData(*bytes));
            break;
        case tw::SaveKind::Unlockable:
            json = tw::SavedGameToJson(*tw::DecodeSavedGame(*bytes));
            break;
        case tw::SaveKind::Grave:
            json = tw::SaveGraveToJson(*tw::DecodeSaveGrave(*bytes));
            break;
    }
    std::cout << json.dump(2) << "\n";
    return std::cout.flush() ? kDone : Rejected(file, "cannot write to standard output");
}

// Far above the JSON of any save record; read in pieces so an endless stream
// (/dev/zero) stops at the cap instead of filling memory.
constexpr size_t kMaxJsonBytes = 16u << 20;

// Converts the whole input to save bytes before it touches the folder, so JSON that is refused
// leaves the file as it was.
int Write(tw::SaveKind kind, const std::string& file) {
    std::string text;
    char chunk[65536];
    // The last, partly filled read reports failure although it delivered data, so gcount is tested
    // too. An input of 70000 bytes arrives as 65536 and then 4464, and the next read of 0 ends the
    // loop.
    while (std::cin.read(chunk, sizeof chunk) || std::cin.gcount() > 0) {
        text.append(chunk, static_cast<size_t>(std::cin.gcount()));
        // Tested after each piece, so the text passes the cap by at most one chunk before it is
        // refused.
        if (text.size() > kMaxJsonBytes) {
            return Rejected(file, "standard input is longer than the " +
                                      std::to_string(kMaxJsonBytes) +
                                      " bytes a save record's JSON may take; file left unchanged");
        }
    }
    // Reaching the end sets eof and fail but not bad, so this catches only a real read error and
    // not a normal finish.
    if (std::cin.bad()) {
        return Rejected(file, "cannot read standard input");
    }
    auto json = tw::ParseJsonText(text);
    if (!json) {
        return Rejected(file, "standard input is not JSON: " + json.error());
    }
    std::vector<uint8_t> bytes;
    // Stays empty on success; the check after the switch uses that to decide whether bytes holds a
    // record.
    std::string error;
    switch (kind) {
        case tw::SaveKind::Game:
            if (auto r = tw::GameDataFromJson(*json)) {
                bytes = tw::EncodeGameData(*r);
            } else {
                error = r.error();
            }
            break;
        case tw::SaveKind::Unlockable:
            if (auto r = tw::SavedGameFromJson(*json)) {
                bytes = tw::EncodeSavedGame(*r);
            } else {
                error = r.error();
            }
            break;
        case tw::SaveKind::Grave:
            if (auto r = tw::SaveGraveFromJson(*json)) {
                bytes = tw::EncodeSaveGrave(*r);
            } else {
                error = r.error();
            }
            break;
    }
    if (!error.empty()) {
        return Rejected(file, "JSON is not a " + std::string(tw::SaveKindName(kind)) +
                                  " record: " + error + "; file left unchanged");
    }
    // Writing takes the game's lock on the folder: a game playing there would save over the
    // file. What a killed game's journal still holds is put in place first, or the next
    // start would put that older record back over this one.
    const std::filesystem::path folder = std::filesystem::absolute(file).parent_path();
    // Declared outside the block below so that it is held until the file has been written. It
    // stays empty when the folder does not exist, and the outcome is then left to the write
    // itself.
    std::optional<tw::FolderLock> lock;
    if (std::error_code ec; std::filesystem::is_directory(folder, ec)) {
        auto locked = tw::FolderLock::Acquire(folder);
        if (!locked) {
            return Rejected(file, locked.error() + "; file left unchanged");
        }
        // The acquired result ends with this block, so the lock is moved into the outer variable.
        lock.emplace(std::move(locked).value());
        // Has to follow the lock, since replaying changes files in the folder, and precede the
        // write, so that the new record is the last one stored.
        const tw::Journal::Replay replay = tw::Journal(folder).ReplayAtStart();
        // Anything still left in the journal stops the write, as it could later replace the new
        // file.
        if (!replay.left.empty()) {
            return Rejected(file, replay.message + "; file left unchanged");
        }
    }
    if (tw::Status written = tw::WriteFileAtomically(file, bytes); !written) {
        return Rejected(file, written.error());
    }
    return kDone;
}

}  // namespace

int main(int argc, char** argv) {
    // The program name is dropped, so args[0] is the command and the counts below include it.
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Help is recognised only as the sole argument; in "show --help" the second word is taken as a
    // file name.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << kUsageText;
        return kDone;
    }
    if (args.empty()) {
        return UsageError("missing command (show or write)");
    }
    const std::string& command = args[0];
    if (command == "show") {
        // Two means the command and its FILE; the message subtracts the command from the count.
        if (args.size() != 2) {
            return UsageError("show takes one FILE, got " + std::to_string(args.size() - 1) +
                              " arguments");
        }
        return Show(args[1]);
    }
    if (command == "write") {
        if (args.size() != 3) {
            return UsageError("write takes a kind and a FILE, got " +
                              std::to_string(args.size() - 1) + " arguments");
        }
        // The kind is settled before standard input is read, so a mistyped one fails at once as a
        // usage error instead of waiting for input.
        const auto kind = tw::ParseSaveKind(args[1]);
        if (!kind) {
            return UsageError("unknown kind '" + args[1] + "' (game, unlockable or grave)");
        }
        return Write(*kind, args[2]);
    }
    return UsageError("unknown command '" + command + "' (show or write)");
}
