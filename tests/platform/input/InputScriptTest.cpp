// Reading input scripts and feeding them into the frames they name.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include <string>
#include <vector>

#include "platform/input/Input.h"
#include "platform/input/InputScript.h"
#include "platform/input/InputScriptPlayer.h"
#include "support/SceneFixture.h"

namespace tw::test {
namespace {

using Kind = InputEvent::Kind;

// Checks a script's whole path: Parse or Load gives either events or one error message,
// InputScriptPlayer feeds the events in, and a component reads the outcome through Input. Parsed
// events are compared as text, frame and source line first, as in "1@3 down 10 20", so a failed
// comparison prints readable lists. Errors are compared by their whole message, so new wording in
// the parser has to be repeated here. The player tests share a world and a FrameReader from their
// fixture, and give the player its script before running the frames that should receive it.
std::string Describe(const InputEvent& e) {
    std::string s = std::to_string(e.frame) + "@" + std::to_string(e.line) + " ";
    switch (e.kind) {
        case Kind::Down:
            s += "down";
            break;
        case Kind::Move:
            s += "move";
            break;
        case Kind::Up:
            return s + "up";
        case Kind::KeyDown:
            return s + "keydown " + std::string(KeyName(e.key));
        case Kind::KeyUp:
            return s + "keyup " + std::string(KeyName(e.key));
    }
    // Down and move leave the switch to get their position added; the other kinds have returned by
    // now. %g drops trailing zeros, so 10 prints as "10" and 20.25 in full, and two such numbers
    // fit easily in 64 bytes.
    char buf[64];
    std::snprintf(buf, sizeof buf, " %g %g", e.position.x, e.position.y);
    return s + buf;
}

std::vector<std::string> Describe(const InputScript& script) {
    std::vector<std::string> out;
    for (const InputEvent& e : script.events())
        out.push_back(Describe(e));
    return out;
}

TEST(InputScriptParse, ReadsEventsSkippingBlankLinesAndComments) {
    const char* text =
        "# header comment\n"
        "\n"
        "1 down 10 20\r\n"
        "   \t\n"
        "1 move 10.5 20.25  # trailing comment\n"
        "3 up\n"
        "3 key Space\n"
        "7 keydown f1\n"
        "9 keyup F1\n"
        "9 down 0 0";  // no final newline
    auto script = InputScript::Parse(text, "good.txt");
    ASSERT_TRUE(script.ok()) << script.error();
    EXPECT_EQ(Describe(*script),
              (std::vector<std::string>{"1@3 down 10 20", "1@5 move 10.5 20.25", "3@6 up",
                                        "3@7 keydown space", "3@7 keyup space", "7@8 keydown f1",
                                        "9@9 keyup f1", "9@10 down 0 0"}));
    EXPECT_EQ(script->lastFrame(), 9u);
}

TEST(InputScriptParse, EmptyScriptHasNoEvents) {
    auto script = InputScript::Parse("# nothing\n\n", "empty.txt");
    ASSERT_TRUE(script.ok()) << script.error();
    EXPECT_TRUE(script->events().empty());
    // Frames in a script start at 1, so 0 cannot be mistaken for the frame of an event.
    EXPECT_EQ(script->lastFrame(), 0u);
}

TEST(InputScriptParse, RejectsMalformedLinesNamingFileAndLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"down 1 2", "s.txt:1: expected a frame number (a whole number from 1) first, got 'down'"},
        {"# c\n0 up", "s.txt:2: expected a frame number (a whole number from 1) first, got '0'"},
        {"-3 up", "s.txt:1: expected a frame number (a whole number from 1) first, got '-3'"},
        {"1.5 up", "s.txt:1: expected a frame number (a whole number from 1) first, got '1.5'"},
        {"99999999999999999999999 up",
         "s.txt:1: expected a frame number (a whole number from 1) first, got "
         "'99999999999999999999999'"},
        {"5", "s.txt:1: expected an event after the frame (down, move, up, key, keydown, keyup)"},
        {"1 press 1 2",
         "s.txt:1: unknown event 'press' (one of: down, move, up, key, keydown, "
         "keyup)"},
        {"1 DOWN 1 2",
         "s.txt:1: unknown event 'DOWN' (one of: down, move, up, key, keydown, keyup)"},
        {"1 down 5", "s.txt:1: down needs X and Y in pixels"},
        {"1 move", "s.txt:1: move needs X and Y in pixels"},
        {"1 down x 5", "s.txt:1: down: X and Y must be numbers, got 'x 5'"},
        {"1 down 5 7px", "s.txt:1: down: X and Y must be numbers, got '5 7px'"},
        {"1 move nan 5", "s.txt:1: move: X and Y must be numbers, got 'nan 5'"},
        {"1 down -1 5",
         "s.txt:1: down: X and Y are pixels from the bottom-left and cannot be "
         "negative"},
        {"1 down 1 2 3", "s.txt:1: unexpected '3' after the event"},
        {"1 down 1 2\n2 up now", "s.txt:2: unexpected 'now' after the event"},
        {"1 key space q", "s.txt:1: unexpected 'q' after the event"},
        {"1 key", "s.txt:1: key needs a key name (space, escape, q, f1, ...)"},
        {"1 key spacebar", "s.txt:1: unknown key 'spacebar'"},
        {"\n\n1 down 1 1\n\n5 down 2 2",
         "s.txt:5: down while the pointer is already down (since line 3)"},
        {"1 up", "s.txt:1: up while the pointer is not down"},
        {"1 keyup q", "s.txt:1: keyup q while the key is up"},
        {"1 keydown q\n2 key q", "s.txt:2: key q while the key is already down (since line 1)"},
        {"1 down 1 1\n4 up\n2 key q",
         "s.txt:3: frame 2 comes before frame 4 of line 2; frames must not decrease"},
    };
    for (const Case& c : cases) {
        auto script = InputScript::Parse(c.text, "s.txt");
        // EXPECT lets the remaining rows run after a mismatch, and the printed text tells which
        // row it was.
        EXPECT_FALSE(script.ok()) << c.text;
        EXPECT_EQ(script.error(), c.message) << c.text;
    }
}

TEST(InputScriptLoad, ReadsAFileAndNamesAMissingOne) {
    const auto dir = std::filesystem::path(TW_TEST_DATA_DIR) / "input";
    auto script = InputScript::Load(dir / "DragAndTap.txt");
    ASSERT_TRUE(script.ok()) << script.error();
    // The counts belong to DragAndTap.txt, which the player test below loads too; an edit to that
    // script has to be matched in both tests.
    EXPECT_EQ(script->events().size(), 8u);
    EXPECT_EQ(script->lastFrame(), 6u);

    auto missing = InputScript::Load(dir / "NoSuchScript.txt");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(),
              (dir / "NoSuchScript.txt").string() + ": cannot open the input script");
}

TEST(InputScriptLoad, RefusesWhatIsNotABoundedRegularFileWithoutReadingIt) {
    TempFolder dir;
    // Opening a FIFO for reading normally blocks until something opens it for writing, so a loader
    // that opened first and checked afterwards would hang here instead of failing.
    ASSERT_EQ(::mkfifo((dir.path() / "pipe").c_str(), 0600), 0);
    {
        // The inner block closes the stream, so the file has its full size before Load looks at
        // it.
        std::ofstream big(dir.path() / "huge.txt");
        // Seeking to 5 * 1048576 - 1 and writing one byte gives 5242880 bytes, above the limit of
        // 4194304 (4 MiB).
        big.seekp((5 << 20) - 1);
        big << '\n';  // sparse: 5 MiB on paper
    }
    // The link has an ordinary name, so the refusal must come from what it points to. The message
    // still gives the link's own path.
    std::filesystem::create_symlink("/dev/zero", dir.path() / "zero.txt");
    struct Case {
        std::filesystem::path file;
        std::string message;
    };
    const Case cases[] = {
        {"/dev/zero", "cannot read /dev/zero: not a regular file (the input script)"},
        {dir.path(),
         "cannot read " + dir.path().string() + ": not a regular file (the input script)"},
        {dir.path() / "pipe", "cannot read " + (dir.path() / "pipe").string() +
                                  ": not a regular file (the input script)"},
        {dir.path() / "zero.txt", "cannot read " + (dir.path() / "zero.txt").string() +
                                      ": not a regular file (the input script)"},
        {dir.path() / "huge.txt", "cannot read " + (dir.path() / "huge.txt").string() +
                                      ": 5242880 bytes, more than the 4194304 allowed (the input "
                                      "script)"},
    };
    for (const Case& c : cases) {
        auto script = InputScript::Load(c.file);
        ASSERT_FALSE(script.ok()) << c.file;
        EXPECT_EQ(script.error(), c.message);
    }
}

TEST(InputScriptParse, WordsInMessagesAreShortenedAndEscaped) {
    // Far longer than the 32 characters a message keeps. The dots come after the closing quote,
    // which shows they are not part of the word.
    const std::string longWord(5000, 'w');
    struct Case {
        std::string text;
        std::string message;
    };
    // Bytes outside printable ASCII must appear as a backslash, x and two hex digits, so an escape
    // sequence in a script cannot act on the terminal that shows the message. Quotes inside a word
    // get a backslash, which keeps the end of the quoted word clear.
    const Case cases[] = {
        {longWord + " up", "s.txt:1: expected a frame number (a whole number from 1) first, got '" +
                               std::string(32, 'w') + "'..."},
        {"1 key \xff\xfe", "s.txt:1: unknown key '\\xff\\xfe'"},
        {"1 tap\x1b[2J",
         "s.txt:1: unknown event 'tap\\x1b[2J' (one of: down, move, up, key, "
         "keydown, keyup)"},
        {"1 down 1 1\n2 up 'quoted'", "s.txt:2: unexpected '\\'quoted\\'' after the event"},
    };
    for (const Case& c : cases) {
        auto script = InputScript::Parse(c.text, "s.txt");
        ASSERT_FALSE(script.ok());
        EXPECT_EQ(script.error(), c.message);
    }
}

// Logs, per frame, what a component sees of the pointer and the space key.
class FrameReader : public Component {
public:
    std::vector<std::string> lines;
    void Update() override {
        const Input& in = world().System<Input>();
        std::string s;
        if (in.GetMouseButtonDown(0))
            s += " down";
        if (in.GetMouseButtonUp(0))
            s += " up";
        if (in.GetKeyDown(Key::Space))
            s += " space";
        // A frame with no press, release or space and no held button writes nothing, so gaps in
        // the frame numbers are quiet frames. The words follow the order of the checks above, not
        // the order in which events were fed.
        if (!s.empty() || in.GetMouseButton(0)) {
            const Vec3 p = in.mousePosition();
            s += " at " + std::to_string(static_cast<int>(p.x)) + "," +
                 std::to_string(static_cast<int>(p.y));
            lines.push_back(std::to_string(world().frameCount()) + ":" + s);
        }
    }
};

class InputScriptPlayerTest : public SceneFixture {
protected:
    // The base fixture has built the world by now, and the reader joins it before the first frame,
    // so no frame of a test goes unlogged.
    InputScriptPlayerTest() : reader(world.CreateObject("Reader").AddComponent<FrameReader>()) {}
    FrameReader& reader;
};

TEST_F(InputScriptPlayerTest, FeedsEachEventAtTheStartOfItsFrame) {
    auto script =
        InputScript::Load(std::filesystem::path(TW_TEST_DATA_DIR) / "input" / "DragAndTap.txt");
    ASSERT_TRUE(script.ok()) << script.error();
    auto& player = world.System<InputScriptPlayer>();
    player.SetScript(std::move(*script));
    // Frame 6 still has events waiting after five frames, so the player cannot be finished. Two
    // more frames take it past the script's last frame.
    Frames(5);
    EXPECT_FALSE(player.finished());
    Frames(2);
    EXPECT_TRUE(player.finished());
    // Counts events, not script lines: a "key" line adds two.
    EXPECT_EQ(player.fedCount(), 8u);
    EXPECT_EQ(reader.lines, (std::vector<std::string>{
                                "2: down at 540,400",
                                "3: at 600,400",
                                // Move and up in one frame: the release is where it moved to.
                                "4: up at 700,420",
                                "6: down up space at 100,100",
                            }));
}

TEST_F(InputScriptPlayerTest, EventsOfFramesAlreadyPastComeAtTheNextFrameInOrder) {
    // With three frames gone, the next is frame 4, so the events for frames 1 and 2 are both late
    // while the key for frame 5 is not.
    Frames(3);
    auto script = InputScript::Parse("1 down 5 5\n2 up\n5 key space\n", "late.txt");
    ASSERT_TRUE(script.ok()) << script.error();
    world.System<InputScriptPlayer>().SetScript(std::move(*script));
    Frames(3);
    // The late press and release share frame 4 and both show, so neither is dropped nor spread
    // over later frames. The pointer then stays at 5,5, which is why the space line has that
    // position.
    EXPECT_EQ(reader.lines, (std::vector<std::string>{"4: down up at 5,5", "5: space at 5,5"}))
        << "frame 4 gets the late press and release; frame 5 its own event, on time";
}

}  // namespace
}  // namespace tw::test
