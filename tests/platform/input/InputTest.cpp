// The primary pointer and keys as components see them during a frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input/Input.h"
#include "support/SceneFixture.h"
#include "support/ScriptedPointer.h"

namespace tw::test {
namespace {

// Reads the input in Update, as game code does, and writes one line a frame.
class InputReader : public Component {
public:
    std::vector<std::string> lines;
    void Update() override {
        const Input& in = world().System<Input>();
        const Vec3 p = in.mousePosition();
        lines.push_back(
            std::string(in.GetMouseButtonDown(0) ? "D" : "-") + (in.GetMouseButton(0) ? "H" : "-") +
            (in.GetMouseButtonUp(0) ? "U" : "-") + " t" + std::to_string(in.touchCount()) + " " +
            std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y)) +
            "," + std::to_string(static_cast<int>(p.z)) + " " +
            (in.GetKeyDown(Key::Space) ? "d" : "-") + (in.GetKey(Key::Space) ? "h" : "-") +
            (in.GetKeyUp(Key::Space) ? "u" : "-"));
    }
};

class InputTest : public SceneFixture {
protected:
    InputTest()
        : pointer(world), reader(world.CreateObject("Reader").AddComponent<InputReader>()) {}
    ScriptedPointer pointer;
    InputReader& reader;
};

TEST_F(InputTest, PointerAndKeyFlagsLastExactlyOneFrame) {
    struct Step {
        std::function<void(ScriptedPointer&)> feed;
        const char* seen;  // what a component reads during the frame after the feed
    };
    const std::vector<Step> steps = {
        {[](ScriptedPointer& p) { p.Down(10, 20); }, "DH- t1 10,20,0 ---"},
        {[](ScriptedPointer&) {}, "-H- t1 10,20,0 ---"},
        {[](ScriptedPointer& p) { p.Move(30, 40); }, "-H- t1 30,40,0 ---"},
        // A second press while held is a move, not a new press.
        {[](ScriptedPointer& p) { p.Down(35, 45); }, "-H- t1 35,45,0 ---"},
        {[](ScriptedPointer& p) { p.Up(); }, "--U t1 35,45,0 ---"},
        // The position stays where the finger left.
        {[](ScriptedPointer&) {}, "--- t0 35,45,0 ---"},
        {[](ScriptedPointer& p) { p.Up(); }, "--- t0 35,45,0 ---"},
        {[](ScriptedPointer& p) { p.Move(5, 6); }, "--- t0 5,6,0 ---"},
        {[](ScriptedPointer& p) { p.input().KeyDown(Key::Space); }, "--- t0 5,6,0 dh-"},
        // Keyboard auto-repeat while held is no new press.
        {[](ScriptedPointer& p) { p.input().KeyDown(Key::Space); }, "--- t0 5,6,0 -h-"},
        {[](ScriptedPointer& p) { p.input().KeyUp(Key::Space); }, "--- t0 5,6,0 --u"},
        {[](ScriptedPointer&) {}, "--- t0 5,6,0 ---"},
    };
    Frames(1);  // the reader's Start
    reader.lines.clear();
    for (size_t i = 0; i < steps.size(); ++i) {
        steps[i].feed(pointer);
        Frames(1);
        ASSERT_EQ(reader.lines.size(), i + 1);
        EXPECT_EQ(reader.lines[i], steps[i].seen) << "step " << i;
    }
}

TEST_F(InputTest, PressAndReleaseWithinOneFrameReportBoth) {
    Frames(1);
    reader.lines.clear();
    pointer.Tap(100, 200);
    pointer.Press(Key::Space);
    Frames(2);
    // The tap also reads as held for its frame, so "held during this frame" sees it.
    EXPECT_EQ(reader.lines,
              (std::vector<std::string>{"DHU t1 100,200,0 dhu", "--- t0 100,200,0 ---"}));
}

TEST_F(InputTest, ReleaseAndPressAgainWithinOneFrameStaysHeld) {
    pointer.Down(1, 1);
    Frames(1);
    reader.lines.clear();
    pointer.Up();
    pointer.Down(2, 2);
    Frames(2);
    EXPECT_EQ(reader.lines, (std::vector<std::string>{"DHU t1 2,2,0 ---", "-H- t1 2,2,0 ---"}));
}

TEST_F(InputTest, OnlyThePrimaryButtonAndTheFedKeyReport) {
    Input& in = pointer.input();
    pointer.Down(1, 1);
    in.KeyDown(Key::Q);
    for (int button : {1, 2, -1}) {
        EXPECT_FALSE(in.GetMouseButtonDown(button)) << button;
        EXPECT_FALSE(in.GetMouseButton(button)) << button;
    }
    EXPECT_TRUE(in.GetKeyDown(Key::Q));
    for (Key other : {Key::Space, Key::Escape, Key::F1, Key::Backquote})
        EXPECT_FALSE(in.GetKey(other)) << KeyName(other);
}

TEST(KeyNames, EveryKeyHasAUniqueNameThatReadsBackIgnoringCase) {
    for (int i = 0; i < kKeyCount; ++i) {
        const Key key = static_cast<Key>(i);
        const std::string_view name = KeyName(key);
        ASSERT_FALSE(name.empty()) << "key " << i;
        EXPECT_EQ(KeyFromName(name), key) << name;
        std::string upper(name);
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(KeyFromName(upper), key) << upper;
    }
    EXPECT_EQ(KeyFromName("space"), Key::Space);
    EXPECT_EQ(KeyFromName("F1"), Key::F1);
    EXPECT_EQ(KeyFromName("backquote"), Key::Backquote);
    EXPECT_FALSE(KeyFromName("spacebar"));
    EXPECT_FALSE(KeyFromName(""));
}

}  // namespace
}  // namespace tw::test
