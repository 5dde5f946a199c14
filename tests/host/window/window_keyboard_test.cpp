// The window's key events on the emulated keyboard: presses, releases, the break key,
// the window's own chords, pausing and focus loss.
#include "host/window/window_keyboard.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "pc/model/machine_time.h"
#include "tests/support/case_name.h"

namespace {

// Feeds hand-made SDL key events to a WindowKeyboard and reads back what it put in the emulated
// keyboard's queue. A test builds an event with SdlKey, passes it with a time in nanoseconds to
// OnKeyDown or OnKeyUp, and compares the text lines from Scheduled; OnKeyDown also returns the
// window's own action, if the chord is one. The queue lives in the global g_machine, so the
// fixture resets it before each test. The tests do not run the machine, so the queued events stay
// there to be read.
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
  // Lists the queue from pending_next up to pending_count, in queue order, so the expected lines
  // check the order of events as well as their times.
  for (int i = g_machine.keyboard.pending_next; i < g_machine.keyboard.pending_count; ++i) {
    const KeyEvent& event = g_machine.keyboard.pending[i];
    lines.push_back(std::to_string(event.time_ns) + " " + KeyName(event.key) + (event.pressed ? " press" : " release"));
  }
  return lines;
}

using Lines = std::vector<std::string>;

// The clock and the emulated keyboard are globals that outlive a test, so both are reset here;
// keys left over from one test would show up in the next one's queue. keyboard_ needs no reset,
// because gtest builds a new fixture object for each test.
class WindowKeyboardTest : public testing::Test {
 protected:
  void SetUp() override {
    g_core.clock = ClockState{};
    g_machine.keyboard = KeyboardState{};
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
  // SDL marks the events it makes while a key is held down with a nonzero repeat; this one must
  // add nothing to the queue.
  keyboard_.OnKeyDown(SdlKey(SDL_SCANCODE_A, KMOD_NONE, 1), 20);
  EXPECT_EQ(Scheduled(), (Lines{"10 a press"}));
}

TEST_F(WindowKeyboardTest, IgnoresAReleaseWithoutItsPressAndKeysWithoutAPlace) {
  keyboard_.OnKeyUp(SdlKey(SDL_SCANCODE_B), 10);
  // This key maps to no emulated key, so its press is dropped, and its release must be dropped as
  // well.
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
  // Ctrl is already up here, yet the release must be that of ctrl-break: the choice is made at the
  // press and remembered until the key comes up. Deciding again from the release's own modifiers
  // would release scrolllock and leave ctrl-break held in the machine.
  keyboard_.OnKeyUp(SdlKey(SDL_SCANCODE_SCROLLLOCK), 60);
  keyboard_.OnKeyDown(SdlKey(SDL_SCANCODE_SCROLLLOCK), 70);
  EXPECT_EQ(Scheduled(), (Lines{"10 pause press", "20 pause release", "30 ctrl-break press", "40 ctrl-break release",
                                "50 ctrl-break press", "60 ctrl-break release", "70 scrolllock press"}));
}

// A host chord as the real keyboard types it: the modifier down (the program sees it), the
// key down and up, the modifier up. The key never reaches the program, and the modifier
// is released for it when the chord acts, once.
struct ChordCase {
  SDL_Scancode modifier;
  Uint16 mod;
  SDL_Scancode key;
  HostAction action;
  // The modifier's name as Scheduled writes it; it has to fit the scancode in modifier and the bit
  // in mod.
  const char* modifier_name;
};

void PrintTo(const ChordCase& c, std::ostream* out) {
  *out << c.modifier_name << "+" << SDL_GetScancodeName(c.key) << " -> " << HostActionName(c.action);
}

// Takes the reset from WindowKeyboardTest and just the parameter from gtest. TestWithParam would
// bring in testing::Test a second time.
class HostChordTest : public WindowKeyboardTest, public testing::WithParamInterface<ChordCase> {};

TEST_P(HostChordTest, ActsAndKeepsItsKeyFromTheProgram) {
  const ChordCase& c = GetParam();
  // SDL sets a modifier's own bit before it reports the press and clears it before it reports the
  // release, hence the mask here and none on the last event.
  keyboard_.OnKeyDown(SdlKey(c.modifier, c.mod), 10);
  EXPECT_EQ(HostActionName(keyboard_.OnKeyDown(SdlKey(c.key, c.mod), 20)), HostActionName(c.action));
  keyboard_.OnKeyUp(SdlKey(c.key, c.mod), 30);
  // With Alt+Enter the queue holds "10 lalt press" and "20 lalt release". The real releases at 30
  // and 40 add nothing, since by then neither key counts as held for the program.
  keyboard_.OnKeyUp(SdlKey(c.modifier), 40);
  const std::string name = c.modifier_name;
  EXPECT_EQ(Scheduled(), (Lines{"10 " + name + " press", "20 " + name + " release"}));
}

INSTANTIATE_TEST_SUITE_P(
    Chords, HostChordTest,
    testing::Values(ChordCase{SDL_SCANCODE_LALT, KMOD_LALT, SDL_SCANCODE_RETURN, HostAction::kToggleFullscreen, "lalt"},
                    ChordCase{SDL_SCANCODE_RALT, KMOD_RALT, SDL_SCANCODE_RETURN, HostAction::kToggleFullscreen, "ralt"},
                    ChordCase{SDL_SCANCODE_LALT, KMOD_LALT, SDL_SCANCODE_PAUSE, HostAction::kTogglePause, "lalt"},
                    ChordCase{SDL_SCANCODE_LCTRL, KMOD_LCTRL, SDL_SCANCODE_F5, HostAction::kScreenshot, "lctrl"},
                    ChordCase{SDL_SCANCODE_RCTRL, KMOD_RCTRL, SDL_SCANCODE_F6, HostAction::kToggleRecording, "rctrl"},
                    ChordCase{SDL_SCANCODE_LCTRL, KMOD_LCTRL, SDL_SCANCODE_F11, HostAction::kSlower, "lctrl"},
                    ChordCase{SDL_SCANCODE_LCTRL, KMOD_LCTRL, SDL_SCANCODE_F12, HostAction::kFaster, "lctrl"}),
    [](const testing::TestParamInfo<ChordCase>& info) {
      return CaseName(std::string(info.param.modifier_name) + " " + SDL_GetScancodeName(info.param.key));
    });

TEST_F(WindowKeyboardTest, TheFunctionKeysAndEnterAloneAreTheProgramsKeys) {
  uint64_t time_ns = 0;
  for (const SDL_Scancode scancode :
       {SDL_SCANCODE_RETURN, SDL_SCANCODE_F5, SDL_SCANCODE_F6, SDL_SCANCODE_F11, SDL_SCANCODE_F12}) {
    // The time grows by 10 inside the argument, so the ten events get the distinct times 10 to 100
    // in the order they are sent.
    EXPECT_EQ(keyboard_.OnKeyDown(SdlKey(scancode), time_ns += 10), HostAction::kNone);
    keyboard_.OnKeyUp(SdlKey(scancode), time_ns += 10);
  }
  EXPECT_EQ(Scheduled(), (Lines{"10 enter press", "20 enter release", "30 f5 press", "40 f5 release", "50 f6 press",
                                "60 f6 release", "70 f11 press", "80 f11 release", "90 f12 press", "100 f12 release"}));
}

TEST_F(WindowKeyboardTest, WhilePausedPressesAreDroppedButReleasesAndChordsGoThrough) {
  keyboard_.OnKeyDown(SdlKey(SDL_SCANCODE_A), 10);
  // The last argument false stands for a paused machine. B's press is dropped, so its release at
  // 30 has nothing to release; A went down before the pause, and without its release at 40 the
  // program would find it stuck.
  EXPECT_EQ(keyboard_.OnKeyDown(SdlKey(SDL_SCANCODE_B), 20, false), HostAction::kNone);
  keyboard_.OnKeyUp(SdlKey(SDL_SCANCODE_B), 30);
  keyboard_.OnKeyUp(SdlKey(SDL_SCANCODE_A), 40);
  // The chord must work while paused, or the pause could not be ended from the keyboard. Alt's own
  // press was not sent here, so there is no modifier to release and the queue gets no line for it.
  EXPECT_EQ(keyboard_.OnKeyDown(SdlKey(SDL_SCANCODE_PAUSE, KMOD_LALT), 50, false), HostAction::kTogglePause);
  EXPECT_EQ(Scheduled(), (Lines{"10 a press", "40 a release"}));
}

// Releases go in scancode order.
TEST_F(WindowKeyboardTest, FocusLossReleasesEveryHeldKeyOnce) {
  keyboard_.OnKeyDown(SdlKey(SDL_SCANCODE_LSHIFT), 10);
  keyboard_.OnKeyDown(SdlKey(SDL_SCANCODE_LEFT), 20);
  keyboard_.ReleaseAll(30);
  // The key's real release can still arrive after the focus loss; it must not queue a second one.
  // Left comes before left Shift in the expected lines, though pressed later, because its scancode
  // is lower (80 against 225).
  keyboard_.OnKeyUp(SdlKey(SDL_SCANCODE_LEFT), 40);
  EXPECT_EQ(Scheduled(), (Lines{"10 lshift press", "20 left press", "30 left release", "30 lshift release"}));
}

}  // namespace
