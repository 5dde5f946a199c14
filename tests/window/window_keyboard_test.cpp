// The window's key events on the emulated keyboard: presses, releases, the break key,
// Alt+Enter and focus loss.
#include "host/window_keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/model/clock.h"

namespace {

// Fields not set here stay zero, including the event type and the layout-dependent keysym.sym, so
// the tests identify a key by scancode alone. Press or release is decided by which handler
// receives the event.
SDL_KeyboardEvent SdlKey(SDL_Scancode scancode, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
  SDL_KeyboardEvent event = {};
  event.keysym.scancode = scancode;
  event.keysym.mod = mod;
  event.repeat = repeat;
  return event;
}

// The emulated keyboard's queue as "time key press|release" lines, readable in a failure.
std::vector<std::string> Scheduled() {
  std::vector<std::string> lines;
  // Reads from pending_next up to pending_count without moving either, so checking the queue
  // consumes nothing.
  for (int i = g_keyboard.pending_next; i < g_keyboard.pending_count; ++i) {
    const KeyEvent& event = g_keyboard.pending[i];
    lines.push_back(std::to_string(event.time_ns) + " " + KeyName(event.key) + (event.pressed ? " press" : " release"));
  }
  return lines;
}

using Lines = std::vector<std::string>;

class WindowKeyboardTest : public testing::Test {
 protected:
  // The clock and the keyboard queue are globals and would carry events from one test into the
  // next. keyboard_ needs no reset, because GoogleTest builds a new fixture object for each test.
  void SetUp() override {
    g_clock = ClockState{};
    g_keyboard = KeyboardState{};
  }
  WindowKeyboard keyboard_;
};

TEST_F(WindowKeyboardTest, PressAndReleaseReachTheEmulatedKeyboard) {
  keyboard_.OnKeyDown(SdlKey(SDL_SCANCODE_A), 10);
  keyboard_.OnKeyUp(SdlKey(SDL_SCANCODE_A), 20);
  EXPECT_EQ(Scheduled(), (Lines{"10 a press", "20 a release"}));
}

TEST_F(WindowKeyboardTest, IgnoresTheHostsOwnRepeats) {
  keyboard_.OnKeyDown(SdlKey(SDL_SCANCODE_A), 10);
  // A repeat of 1 marks SDL's auto-repeat of a held key; only the first press may be queued.
  keyboard_.OnKeyDown(SdlKey(SDL_SCANCODE_A, KMOD_NONE, 1), 20);
  EXPECT_EQ(Scheduled(), (Lines{"10 a press"}));
}

TEST_F(WindowKeyboardTest, IgnoresAReleaseWithoutItsPressAndKeysWithoutAPlace) {
  keyboard_.OnKeyUp(SdlKey(SDL_SCANCODE_B), 10);
  keyboard_.OnKeyDown(SdlKey(SDL_SCANCODE_NONUSBACKSLASH), 20);
  keyboard_.OnKeyUp(SdlKey(SDL_SCANCODE_NONUSBACKSLASH), 30);
  EXPECT_TRUE(Scheduled().empty());
}

TEST_F(WindowKeyboardTest, PauseAloneIsPauseAndWithCtrlIsBreak) {
  keyboard_.OnKeyDown(SdlKey(SDL_SCANCODE_PAUSE), 10);
  keyboard_.OnKeyUp(SdlKey(SDL_SCANCODE_PAUSE), 20);
  keyboard_.OnKeyDown(SdlKey(SDL_SCANCODE_PAUSE, KMOD_LCTRL), 30);
  keyboard_.OnKeyUp(SdlKey(SDL_SCANCODE_PAUSE, KMOD_LCTRL), 40);
  keyboard_.OnKeyDown(SdlKey(SDL_SCANCODE_SCROLLLOCK, KMOD_RCTRL), 50);
  // Ctrl is already up here, yet the release must still be ctrl-break. It has to match what the
  // press sent, not the modifiers at release time, or ctrl-break would stay held.
  keyboard_.OnKeyUp(SdlKey(SDL_SCANCODE_SCROLLLOCK), 60);
  keyboard_.OnKeyDown(SdlKey(SDL_SCANCODE_SCROLLLOCK), 70);
  EXPECT_EQ(Scheduled(), (Lines{"10 pause press", "20 pause release", "30 ctrl-break press", "40 ctrl-break release",
                                "50 ctrl-break press", "60 ctrl-break release", "70 scrolllock press"}));
}

TEST_F(WindowKeyboardTest, AltEnterSwitchesFullscreenAndKeepsEnterFromTheProgram) {
  keyboard_.OnKeyDown(SdlKey(SDL_SCANCODE_LALT), 10);
  EXPECT_EQ(keyboard_.OnKeyDown(SdlKey(SDL_SCANCODE_RETURN, KMOD_LALT), 20),
            WindowKeyboard::Request::kToggleFullscreen);
  // The press of Enter was withheld, so its release must queue nothing; Alt's own press and
  // release still go through.
  keyboard_.OnKeyUp(SdlKey(SDL_SCANCODE_RETURN, KMOD_LALT), 30);
  keyboard_.OnKeyUp(SdlKey(SDL_SCANCODE_LALT), 40);
  EXPECT_EQ(Scheduled(), (Lines{"10 lalt press", "20 lalt release"}));
}

TEST_F(WindowKeyboardTest, EnterWithoutAltIsEnter) {
  EXPECT_EQ(keyboard_.OnKeyDown(SdlKey(SDL_SCANCODE_RETURN), 10), WindowKeyboard::Request::kNone);
  EXPECT_EQ(Scheduled(), (Lines{"10 enter press"}));
}

// Releases go in scancode order.
TEST_F(WindowKeyboardTest, FocusLossReleasesEveryHeldKeyOnce) {
  keyboard_.OnKeyDown(SdlKey(SDL_SCANCODE_LSHIFT), 10);
  keyboard_.OnKeyDown(SdlKey(SDL_SCANCODE_LEFT), 20);
  // Left was pressed second but has the lower scancode (80 against 225 for left shift), so it is
  // released first, both at time 30.
  keyboard_.ReleaseAll(30);
  // The real key-up arrives after the forced release and must not queue a second one.
  keyboard_.OnKeyUp(SdlKey(SDL_SCANCODE_LEFT), 40);
  EXPECT_EQ(Scheduled(), (Lines{"10 lshift press", "20 left press", "30 left release", "30 lshift release"}));
}

}  // namespace
