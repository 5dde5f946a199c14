// The window's key events on the emulated keyboard: presses, releases, the break key,
// Alt+Enter and focus loss.
#include "host/window_keyboard.h"

#include <gtest/gtest.h>

#include <vector>

#include "pc/model/clock.h"

namespace {

SDL_KeyboardEvent KeyEvent_(SDL_Scancode scancode, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
  SDL_KeyboardEvent event = {};
  event.keysym.scancode = scancode;
  event.keysym.mod = mod;
  event.repeat = repeat;
  return event;
}

std::vector<KeyEvent> Scheduled() {
  return {g_keyboard.pending + g_keyboard.pending_next, g_keyboard.pending + g_keyboard.pending_count};
}

bool operator==(const KeyEvent& a, const KeyEvent& b) {
  return a.time_ns == b.time_ns && a.key == b.key && a.pressed == b.pressed;
}

class WindowKeyboardTest : public testing::Test {
 protected:
  void SetUp() override {
    g_clock = ClockState{};
    g_keyboard = KeyboardState{};
  }
  WindowKeyboard keyboard_;
};

TEST_F(WindowKeyboardTest, PressAndReleaseReachTheEmulatedKeyboard) {
  keyboard_.OnKeyDown(KeyEvent_(SDL_SCANCODE_A), 10);
  keyboard_.OnKeyUp(KeyEvent_(SDL_SCANCODE_A), 20);
  EXPECT_EQ(Scheduled(), (std::vector<KeyEvent>{{10, Key::kA, true}, {20, Key::kA, false}}));
}

TEST_F(WindowKeyboardTest, IgnoresTheHostsOwnRepeats) {
  keyboard_.OnKeyDown(KeyEvent_(SDL_SCANCODE_A), 10);
  keyboard_.OnKeyDown(KeyEvent_(SDL_SCANCODE_A, KMOD_NONE, 1), 20);
  EXPECT_EQ(Scheduled(), (std::vector<KeyEvent>{{10, Key::kA, true}}));
}

TEST_F(WindowKeyboardTest, IgnoresAReleaseWithoutItsPressAndKeysWithoutAPlace) {
  keyboard_.OnKeyUp(KeyEvent_(SDL_SCANCODE_B), 10);
  keyboard_.OnKeyDown(KeyEvent_(SDL_SCANCODE_NONUSBACKSLASH), 20);
  keyboard_.OnKeyUp(KeyEvent_(SDL_SCANCODE_NONUSBACKSLASH), 30);
  EXPECT_TRUE(Scheduled().empty());
}

TEST_F(WindowKeyboardTest, PauseAloneIsPauseAndWithCtrlIsBreak) {
  keyboard_.OnKeyDown(KeyEvent_(SDL_SCANCODE_PAUSE), 10);
  keyboard_.OnKeyUp(KeyEvent_(SDL_SCANCODE_PAUSE), 20);
  keyboard_.OnKeyDown(KeyEvent_(SDL_SCANCODE_PAUSE, KMOD_LCTRL), 30);
  keyboard_.OnKeyUp(KeyEvent_(SDL_SCANCODE_PAUSE, KMOD_LCTRL), 40);
  keyboard_.OnKeyDown(KeyEvent_(SDL_SCANCODE_SCROLLLOCK, KMOD_RCTRL), 50);
  keyboard_.OnKeyUp(KeyEvent_(SDL_SCANCODE_SCROLLLOCK), 60);
  keyboard_.OnKeyDown(KeyEvent_(SDL_SCANCODE_SCROLLLOCK), 70);
  EXPECT_EQ(Scheduled(), (std::vector<KeyEvent>{{10, Key::kPause, true},
                                                {20, Key::kPause, false},
                                                {30, Key::kCtrlBreak, true},
                                                {40, Key::kCtrlBreak, false},
                                                {50, Key::kCtrlBreak, true},
                                                {60, Key::kCtrlBreak, false},
                                                {70, Key::kScrollLock, true}}));
}

TEST_F(WindowKeyboardTest, AltEnterSwitchesFullscreenAndKeepsEnterFromTheProgram) {
  keyboard_.OnKeyDown(KeyEvent_(SDL_SCANCODE_LALT), 10);
  EXPECT_EQ(keyboard_.OnKeyDown(KeyEvent_(SDL_SCANCODE_RETURN, KMOD_LALT), 20),
            WindowKeyboard::Request::kToggleFullscreen);
  keyboard_.OnKeyUp(KeyEvent_(SDL_SCANCODE_RETURN, KMOD_LALT), 30);
  keyboard_.OnKeyUp(KeyEvent_(SDL_SCANCODE_LALT), 40);
  EXPECT_EQ(Scheduled(), (std::vector<KeyEvent>{{10, Key::kLeftAlt, true}, {20, Key::kLeftAlt, false}}));
}

TEST_F(WindowKeyboardTest, EnterWithoutAltIsEnter) {
  EXPECT_EQ(keyboard_.OnKeyDown(KeyEvent_(SDL_SCANCODE_RETURN), 10), WindowKeyboard::Request::kNone);
  EXPECT_EQ(Scheduled(), (std::vector<KeyEvent>{{10, Key::kEnter, true}}));
}

TEST_F(WindowKeyboardTest, FocusLossReleasesEveryHeldKeyOnce) {
  keyboard_.OnKeyDown(KeyEvent_(SDL_SCANCODE_LSHIFT), 10);
  keyboard_.OnKeyDown(KeyEvent_(SDL_SCANCODE_LEFT), 20);
  keyboard_.ReleaseAll(30);
  keyboard_.OnKeyUp(KeyEvent_(SDL_SCANCODE_LEFT), 40);
  EXPECT_EQ(Scheduled(), (std::vector<KeyEvent>{{10, Key::kLeftShift, true},
                                                {20, Key::kLeft, true},
                                                {30, Key::kLeftShift, false},
                                                {30, Key::kLeft, false}}));
}

}  // namespace
