// tombwright-save as a user runs it: show then write reproduces each kind of save file byte
// for byte, and rejected files, bad JSON and wrong arguments get their exit codes and a
// message, with nothing changed on disk.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/state/SaveFormat.h"
#include "platform/storage/DataFolder.h"
#include "platform/storage/FolderLock.h"
#include "platform/storage/Journal.h"

namespace tw {
namespace {

namespace fs = std::filesystem;

// status stays -1 unless the shell exited normally, so a run that never finished cannot match the
// 0, 1 or 2 the tests expect.
struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// A file that cannot be opened reads as an empty string, so an empty result does not prove that
// the file exists.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void Put(const fs::path& p, const std::string& text) {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before a tool run can read it. Opening it also truncates, so a second Put to the same
    // path replaces the first.
    std::ofstream(p, std::ios::binary) << text;
}

void Put(const fs::path& p, const std::vector<uint8_t>& bytes) {
    Put(p, std::string(bytes.begin(), bytes.end()));
}

// Each test gets a scratch folder of its own. Tool keeps its redirected streams there as stdin,
// stdout and stderr, next to the save files, so a test must not use those names for files of its
// own.
class SaveToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/tw-savetool-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the tool with `args` (already shell-quoted where needed) and `input` on stdin.
    ToolRun Tool(const std::string& args, const std::string& input = "") {
        // Input goes through a file, which keeps even the 100000-bracket case off the command
        // line. With no input the tool reads an empty file and meets end of file at once instead
        // of waiting on a terminal.
        Put(dir_ / "stdin", input);
        std::string command = "'";
        command += TW_SAVE_EXE;
        command += "' " + args + " <" + P("stdin") + " >" + P("stdout") + " 2>" + P("stderr");
        ToolRun r;
        const int raw = std::system(command.c_str());
        // system() returns a wait status, not an exit code, so it has to be unpacked. A tool
        // killed by a signal shows up as -1, or as 128 plus the signal number where the shell
        // reports it; neither equals a code the tests expect.
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = Slurp(dir_ / "stdout");
        r.err = Slurp(dir_ / "stderr");
        return r;
    }

    // `name` inside the scratch folder, quoted for the shell.
    std::string P(const char* name) const {
        // Single quotes keep the shell from splitting or expanding the path. They hold only while
        // neither the folder nor `name` contains a single quote.
        std::string quoted = "'";
        quoted += (dir_ / name).string();
        quoted += "'";
        return quoted;
    }

    fs::path dir_;
};

TEST_F(SaveToolTest, ShowThenWriteReproducesEachKindByteForByte) {
    Models::GameData game;
    game.TotalLevel = 7;
    // Restore's result is dereferenced unchecked here and below, so the arguments must stay ones
    // it accepts.
    game.Materials = *MaterialLedger::Restore(
        40, 7,
        std::vector<MaterialLedger::Entry>{{MaterialType::Coin, 1200}, {MaterialType::Wood, 3}});
    game.completedGuidances = *GuidanceList::Restore({"guidance-2", "guidance-5"}, 16, 9);

    // `kind` is used twice: as the kind that show must print and as the argument that write is
    // given.
    struct Case {
        const char* kind;
        std::vector<uint8_t> bytes;
    };
    // The cases pair a filled record with a default one, and a material list (with a zero inside)
    // with no list at all. 0.1f has no exact binary form, so the JSON must carry enough digits to
    // give back the same float.
    const Case cases[] = {
        {"game", EncodeGameData(game)},
        {"game", EncodeGameData(Models::GameData{})},
        {"unlockable", EncodeSavedGame({true, std::vector<int32_t>{100, 0, 5}})},
        {"unlockable", EncodeSavedGame({false, std::nullopt})},
        {"grave", EncodeSaveGrave({GraveState::coffinCompleted, 0.1f})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Put(dir_ / "in.save", c.bytes);
        const ToolRun shown = Tool("show " + P("in.save"));
        ASSERT_EQ(shown.status, 0) << shown.err;
        EXPECT_NE(shown.out.find(std::string("\"kind\": \"") + c.kind + "\""), std::string::npos)
            << shown.out;

        // The shown JSON is passed on unedited. From the second case on, out.save already exists,
        // so this also covers replacing a file.
        const ToolRun written =
            Tool(std::string("write ") + c.kind + " " + P("out.save"), shown.out);
        ASSERT_EQ(written.status, 0) << written.err;
        const std::string out = Slurp(dir_ / "out.save");
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), c.bytes);
    }
}

TEST_F(SaveToolTest, AFileLaidOutOtherwiseIsShownAndWrittenInTheGamesLayout) {
    // The class name's length (25) written in two bytes where one does: still a valid file.
    const std::vector<uint8_t> canonical = EncodeSaveGrave({GraveState::digged, 1.5f});
    std::vector<uint8_t> overlong = canonical;
    const std::string name = "GraveController+SaveGrave";
    const auto at = std::search(overlong.begin(), overlong.end(), name.begin(), name.end());
    // The byte before the name is taken as its length. That works only if the name was found and
    // its length fits in one byte, which this check and the one on *prefix establish before
    // anything is changed.
    ASSERT_NE(at, overlong.end());
    const auto prefix = at - 1;
    ASSERT_EQ(*prefix, name.size());
    *prefix = static_cast<uint8_t>(0x80 | name.size());
    // The length is stored seven bits to a byte, low bits first, with 0x80 meaning that more
    // follows. 25 is 0x19, so the bytes 0x99 0x00 still read as 25. Inserting may move the
    // vector's storage, so `at` and `prefix` must not be used after this.
    overlong.insert(prefix + 1, 0x00);
    Put(dir_ / "other.save", overlong);

    const ToolRun shown = Tool("show " + P("other.save"));
    ASSERT_EQ(shown.status, 0) << shown.err;
    const ToolRun written = Tool("write grave " + P("out.save"), shown.out);
    ASSERT_EQ(written.status, 0) << written.err;
    const std::string out = Slurp(dir_ / "out.save");
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), canonical)
        << "the same record, in the game's own bytes (the help says so)";
}

TEST_F(SaveToolTest, RejectedInputExitsOneWithAReasonAndChangesNothing) {
    const std::vector<uint8_t> good = EncodeSaveGrave({GraveState::digged, 1.5f});
    std::vector<uint8_t> damaged = good;
    // One byte less leaves the stream without its end, and the message must name the missing
    // MessageEnd.
    damaged.pop_back();
    Put(dir_ / "damaged.save", damaged);
    Put(dir_ / "kept.save", good);

    const ToolRun truncated = Tool("show " + P("damaged.save"));
    EXPECT_EQ(truncated.status, 1);
    EXPECT_TRUE(truncated.out.empty());
    EXPECT_NE(truncated.err.find("damaged.save"), std::string::npos) << truncated.err;
    EXPECT_NE(truncated.err.find("MessageEnd"), std::string::npos) << truncated.err;
    // A single newline means that the reason is one line, with no second message after it.
    EXPECT_EQ(std::count(truncated.err.begin(), truncated.err.end(), '\n'), 1) << truncated.err;

    const ToolRun missing = Tool("show " + P("missing.save"));
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("missing.save"), std::string::npos) << missing.err;

    // `reason` is a fragment that the message must contain. In the 1e400 case the number's first
    // digit is the 41st character of the input, and its value is beyond the range of a double. The
    // 100000 brackets must end in an ordinary error, while ten brackets pass the depth limit and
    // fail on their type instead.
    const struct {
        const char* kind;
        std::string input;
        const char* reason;
    } badJson[] = {
        {"grave", "{\"graveState\": \"digged\",", "not JSON"},
        {"grave", R"({"graveState": "digged", "digProgress": 2, "extra": 1})", "extra"},
        {"game", R"({"kind": "grave", "graveState": "digged", "digProgress": 2})",
         "expected \"game\""},
        {"grave", R"({"graveState": "digged", "digProgress": 1e400})",
         "at digProgress, line 1, column 41: number overflow"},
        {"game", "{\"kind\": " + std::string(100000, '[') + "\"game\"", "nested deeper"},
        {"grave",
         "{\"graveState\": " + std::string(10, '[') + std::string(10, ']') +
             ", \"digProgress\": 1}",
         "graveState: an array is not a grave state"},
    };
    for (const auto& c : badJson) {
        // Cut short because one input is over 100000 characters long.
        SCOPED_TRACE(c.input.substr(0, 80));
        const ToolRun r = Tool(std::string("write ") + c.kind + " " + P("kept.save"), c.input);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        // Compared after every case, so a changed file is pinned on the input that changed it.
        EXPECT_EQ(Slurp(dir_ / "kept.save"), std::string(good.begin(), good.end()));
    }
    // An endless standard input stops at the cap instead of filling memory.
    const int endless = std::system(("'" + std::string(TW_SAVE_EXE) + "' write grave " +
                                     P("kept.save") + " </dev/zero 2>" + P("stderr"))
                                        .c_str());
    // This run bypasses Tool, which always takes stdin from a scratch file, so the wait status is
    // unpacked here.
    EXPECT_TRUE(WIFEXITED(endless) && WEXITSTATUS(endless) == 1);
    EXPECT_NE(Slurp(dir_ / "stderr").find("longer than"), std::string::npos);
    EXPECT_EQ(Slurp(dir_ / "kept.save"), std::string(good.begin(), good.end()));
    // /dev/zero is a character device that never reaches end of file, so show must refuse it by
    // its type rather than try to read it.
    const ToolRun fifo = Tool("show /dev/zero");
    EXPECT_EQ(fifo.status, 1);
    EXPECT_NE(fifo.err.find("not a regular file"), std::string::npos) << fifo.err;

    // The JSON is valid here, which leaves the absent folder as the only cause of failure; write
    // is expected not to create it.
    const ToolRun noFolder = Tool("write grave " + P("no-such-folder/x.save"),
                                  R"({"graveState": "digged", "digProgress": 2})");
    EXPECT_EQ(noFolder.status, 1);
    EXPECT_NE(noFolder.err.find("x.save"), std::string::npos) << noFolder.err;
}

// The machines' own files sit beside the save streams in the data folder; show reads them
// too, and turns away what the game itself would not load.
TEST_F(SaveToolTest, MachineFilesAreShownAndDamagedOnesRejected) {
    Put(dir_ / "Building_6.MachineStock.save",
        std::string(R"({"corpses":5,"defaultsGiven":1,"stock":[8,1],"version":1,"waiting":0})"));
    const ToolRun stock = Tool("show " + P("Building_6.MachineStock.save"));
    ASSERT_EQ(stock.status, 0) << stock.err;
    const auto json = nlohmann::json::parse(stock.out);
    // The file itself has no "kind" member; show adds it.
    EXPECT_EQ(json["kind"], "machine");
    EXPECT_EQ(json["stock"], nlohmann::json::array({8, 1}));
    EXPECT_EQ(json["corpses"], 5);

    // The first three have a well-formed object with one bad value, and the message must name its
    // key. The last two share a reason: text that parses to something other than an object, and
    // text that does not parse.
    const struct {
        const char* text;
        const char* reason;
    } bad[] = {
        {R"({"pending":-1,"version":1})", "'pending'"},
        {R"({"pending":"3"})", "'pending'"},
        {R"({"stock":[1,-2]})", "'stock'"},
        {R"([1,2])", "not a JSON object"},
        {R"({"pending":)", "not a JSON object"},
    };
    for (const auto& b : bad) {
        Put(dir_ / "Building_4.MachineQueue.save", std::string(b.text));
        const ToolRun r = Tool("show " + P("Building_4.MachineQueue.save"));
        EXPECT_EQ(r.status, 1) << b.text;
        EXPECT_TRUE(r.out.empty()) << b.text;
        EXPECT_NE(r.err.find("Building_4.MachineQueue.save"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(b.reason), std::string::npos) << b.text << ": " << r.err;
    }
}

TEST_F(SaveToolTest, WriteIsRefusedWhileAGamePlaysAndComesAfterAKilledGamesJournal) {
    const std::string json = R"({"kind": "unlockable", "Unlocked": true, "PaidMaterials": [7]})";
    // The old file, the journal and the new JSON carry 1, 3 and 7, so the file's content tells
    // which write came last.
    const std::vector<uint8_t> older = EncodeSavedGame(SavedGameRecord{false, {{1}}});
    const std::vector<uint8_t> killedFrame = EncodeSavedGame(SavedGameRecord{false, {{3}}});
    Put(dir_ / "Land_7.save", older);
    {
        // The lock lasts until the end of this block. It has to be released before the second
        // write below, which is expected to succeed.
        auto lock = FolderLock::Acquire(dir_);  // as a game playing on the folder holds it
        ASSERT_TRUE(lock.ok()) << lock.error();
        const ToolRun r = Tool("write unlockable " + P("Land_7.save"), json);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("in use by another game"), std::string::npos) << r.err;
        EXPECT_EQ(Slurp(dir_ / "Land_7.save"), std::string(older.begin(), older.end()));
    }
    // A game killed with a frame in its journal: that frame is older than this write, so it
    // goes in first and the next start has nothing to put back over the file.
    ASSERT_TRUE(WriteFileAtomically(dir_ / ".tw-journal",
                                    EncodeJournalRecord({{{"/Land_7.save", killedFrame}}})));
    const ToolRun r = Tool("write unlockable " + P("Land_7.save"), json);
    EXPECT_EQ(r.status, 0) << r.err;
    // The journal is expected to remain as an empty file; file_size would throw if it had been
    // deleted.
    EXPECT_EQ(fs::file_size(dir_ / ".tw-journal"), 0u);
    auto written = DecodeSavedGame(ReadWholeFile(dir_ / "Land_7.save").value());
    ASSERT_TRUE(written.ok()) << written.error();
    // Had the journal's frame gone in after the write, this would read false and 3.
    EXPECT_EQ(written.value(), (SavedGameRecord{true, {{7}}}));
}

TEST_F(SaveToolTest, WrongArgumentsExitTwoAndHelpExitsZero) {
    // These must fail on the arguments alone, with 2 rather than the 1 of a rejected file. The
    // bare names are relative to the working directory, not the scratch folder, so no file should
    // be written for them.
    for (const char* args : {"", "frob", "show", "show a b", "write game", "write coffin x.save",
                             "write game x.save extra", "--verbose"}) {
        SCOPED_TRACE(args);
        const ToolRun r = Tool(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("tombwright-save: "), std::string::npos) << r.err;
    }
    const ToolRun help = Tool("--help");
    EXPECT_EQ(help.status, 0);
    // Help that was asked for goes to standard output, while the usage errors above go to standard
    // error.
    EXPECT_NE(help.out.find("Usage: tombwright-save show FILE"), std::string::npos) << help.out;
    // It promises byte-for-byte only for the game's own files, and says what else differs.
    EXPECT_NE(help.out.find("show then write gives back the same bytes"), std::string::npos)
        << help.out;
    EXPECT_NE(help.out.find("more bytes than it needs"), std::string::npos) << help.out;
}

}  // namespace
}  // namespace tw
