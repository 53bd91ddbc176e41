// SDL's pointer, touch and key events as the game's Input reads them: one primary pointer,
// pixels from the bottom-left, the panel and quit keys.
#include <SDL2/SDL.h>

#include "RenderTest.h"
#include "platform/gfx/DebugPanel.h"
#include "platform/input/Input.h"

namespace tw::test {
namespace {

// Pushes synthetic events into SDL's real queue, so they take the same way through
// Window::PollEvents as a user's. Press and release edges last for one frame: a test reads them
// after PollEvents and before World::Frame.
class WindowInputTest : public RenderTest {
protected:
    Input& input() { return *world->FindSystem<Input>(); }
    DebugPanel& panel() { return *world->FindSystem<DebugPanel>(); }
    void Push(SDL_Event e) {
        e.common.timestamp = SDL_GetTicks();
        // SDL copies the event, so a local one will do. It returns 0 for a filtered event and a
        // negative number on error, hence the test for exactly 1.
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    void Mouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        // SDL_Event is a union whose motion and button members keep x and y at different offsets,
        // so the type decides which member to fill.
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        Push(e);
    }
    // SDL gives touch positions as fractions of the window from the top-left, not as pixels.
    void Finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        Push(e);
    }
    void Key(Uint32 type, SDL_Keycode k) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = k;
        Push(e);
    }
    /// Feeds what SDL has queued into a frame, as the window loop does.
    void Poll() {
        // Suits state that outlasts the frame, such as the panel's visibility or the quit request;
        // button and key edges are checked without it.
        window->PollEvents(&input(), &panel());
        world->Frame(1.0f / 60.0f);
    }
};

TEST_F(WindowInputTest, MouseIsThePrimaryPointerInPixelsFromTheBottomLeft) {
    // The expected positions equal the event coordinates only when one window unit is one pixel.
    ASSERT_EQ(window->pixelScale(), 1);
    Mouse(SDL_MOUSEBUTTONDOWN, 100, 200);
    window->PollEvents(&input(), &panel());
    // Read before the frame ends, as components do during it.
    EXPECT_TRUE(input().GetMouseButtonDown(0));
    // SDL counts y from the top, so 200 becomes 960 - 200 = 760.
    EXPECT_EQ(input().mousePosition(), Vec3(100, kHeight - 200, 0));
    world->Frame(1.0f / 60.0f);
    Mouse(SDL_MOUSEMOTION, 150, 260);
    window->PollEvents(&input(), &panel());
    EXPECT_TRUE(input().GetMouseButton(0));
    // The frame in between has ended the press edge, while the button still counts as held.
    EXPECT_FALSE(input().GetMouseButtonDown(0));
    EXPECT_EQ(input().mousePosition(), Vec3(150, kHeight - 260, 0));
    world->Frame(1.0f / 60.0f);
    Mouse(SDL_MOUSEBUTTONUP, 150, 260);
    window->PollEvents(&input(), &panel());
    EXPECT_TRUE(input().GetMouseButtonUp(0));
}

TEST_F(WindowInputTest, FirstFingerIsThePrimaryPointerAndOthersAreIgnored) {
    Finger(SDL_FINGERDOWN, 7, 0.25f, 0.75f);
    Finger(SDL_FINGERDOWN, 8, 0.9f, 0.1f);
    window->PollEvents(&input(), &panel());
    EXPECT_TRUE(input().GetMouseButtonDown(0));
    // 0.25 * 540 = 135 across; 0.75 down from the top is 0.25 up from the bottom, so 240.
    EXPECT_EQ(input().mousePosition(), Vec3(kWidth * 0.25f, kHeight * 0.25f, 0));
    world->Frame(1.0f / 60.0f);
    // The second finger moving or lifting changes nothing.
    Finger(SDL_FINGERMOTION, 8, 0.5f, 0.5f);
    Finger(SDL_FINGERUP, 8, 0.5f, 0.5f);
    window->PollEvents(&input(), &panel());
    EXPECT_TRUE(input().GetMouseButton(0));
    EXPECT_FALSE(input().GetMouseButtonUp(0));
    EXPECT_EQ(input().mousePosition(), Vec3(kWidth * 0.25f, kHeight * 0.25f, 0));
    world->Frame(1.0f / 60.0f);
    Finger(SDL_FINGERUP, 7, 0.25f, 0.75f);
    window->PollEvents(&input(), &panel());
    EXPECT_TRUE(input().GetMouseButtonUp(0));
    world->Frame(1.0f / 60.0f);
    // Lifted, a new touch by any finger is the pointer again.
    Finger(SDL_FINGERDOWN, 8, 0.5f, 0.5f);
    window->PollEvents(&input(), &panel());
    EXPECT_TRUE(input().GetMouseButtonDown(0));
}

TEST_F(WindowInputTest, KeysReachTheGameAndWorkThePanelAndQuit) {
    Key(SDL_KEYDOWN, SDLK_SPACE);
    window->PollEvents(&input(), &panel());
    // Qualified because the fixture's Key method hides the enum's name here.
    EXPECT_TRUE(input().GetKeyDown(tw::Key::Space));
    world->Frame(1.0f / 60.0f);
    Key(SDL_KEYUP, SDLK_SPACE);
    EXPECT_FALSE(panel().visible());
    Key(SDL_KEYDOWN, SDLK_F1);
    Poll();
    EXPECT_TRUE(panel().visible());
    Key(SDL_KEYUP, SDLK_F1);
    // Either key toggles the panel: F1 opened it and the backquote closes it.
    Key(SDL_KEYDOWN, SDLK_BACKQUOTE);
    Poll();
    EXPECT_FALSE(panel().visible());
    EXPECT_FALSE(window->quitRequested());
    Key(SDL_KEYDOWN, SDLK_ESCAPE);
    Poll();
    EXPECT_TRUE(window->quitRequested());
}

}  // namespace
}  // namespace tw::test
