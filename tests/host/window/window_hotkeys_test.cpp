// Which key chords are the window's own, and the steps of the machine speed.
#include "host/window/window_hotkeys.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/support/case_name.h"

namespace {

// Runs tables of key chords through HostActionForKey and tables of speeds through
// NextSpeedPercent. A chord row holds a scancode, an SDL modifier mask and the expected action;
// two suites share one test body, the first with chords that must act, the second with near misses
// that must give kNone and so stay with the program. The speed rows check single steps up and
// down, also from values off the step table. The last test walks kSpeedSteps itself, so it follows
// when that table changes.
struct ChordClass {
  SDL_Scancode scancode;
  Uint16 mod;
  HostAction action;
};

// gtest finds PrintTo through the argument's namespace, so it has to stay in the same namespace as
// ChordClass. std::hex sticks to the stream; std::dec puts it back so that later numbers in the
// same message are decimal.
void PrintTo(const ChordClass& c, std::ostream* out) {
  *out << SDL_GetScancodeName(c.scancode) << " with mod 0x" << std::hex << c.mod << std::dec << " -> "
       << HostActionName(c.action);
}

// "F5_lctrl_num_caps": the key and each modifier held.
std::string ChordName(const testing::TestParamInfo<ChordClass>& info) {
  std::string name = SDL_GetScancodeName(info.param.scancode);
  // The order of this table, not of the bits in the mask, sets the order of the words in the name.
  // A modifier missing here leaves no trace in the name, so two rows that differ just in that
  // modifier would get the same name, and gtest refuses duplicates. Add it here before using it in
  // such rows.
  const struct {
    Uint16 mod;
    const char* name;
  } kModifiers[] = {{KMOD_LCTRL, "lctrl"},   {KMOD_RCTRL, "rctrl"}, {KMOD_LALT, "lalt"}, {KMOD_RALT, "ralt"},
                    {KMOD_LSHIFT, "lshift"}, {KMOD_LGUI, "lgui"},   {KMOD_NUM, "num"},   {KMOD_CAPS, "caps"}};
  for (const auto& modifier : kModifiers) {
    if ((info.param.mod & modifier.mod) != 0) name += std::string(" ") + modifier.name;
  }
  // gtest takes letters, digits and underscores in a test name, while SDL's key names can hold
  // spaces, as "Keypad Enter" does; the joined words therefore go through CaseName last.
  return CaseName(name);
}

class HostActionForKeyTest : public testing::TestWithParam<ChordClass> {};

TEST_P(HostActionForKeyTest, ClassifiesTheChord) {
  const ChordClass& c = GetParam();
  // Compared as text, so a failure shows the two action names instead of bare enum numbers.
  EXPECT_STREQ(HostActionName(HostActionForKey(c.scancode, c.mod)), HostActionName(c.action));
}

// Either the left or the right modifier will do, and the keypad's Enter counts as Enter. A row
// that adds Num Lock or Caps Lock bits must give the same action as the row without them, since
// SDL reports those locks in the same mask as the held keys.
INSTANTIATE_TEST_SUITE_P(
    HostChords, HostActionForKeyTest,
    testing::Values(ChordClass{SDL_SCANCODE_RETURN, KMOD_LALT, HostAction::kToggleFullscreen},
                    ChordClass{SDL_SCANCODE_RETURN, KMOD_RALT, HostAction::kToggleFullscreen},
                    ChordClass{SDL_SCANCODE_KP_ENTER, KMOD_LALT, HostAction::kToggleFullscreen},
                    ChordClass{SDL_SCANCODE_F5, KMOD_LCTRL, HostAction::kScreenshot},
                    ChordClass{SDL_SCANCODE_F5, KMOD_RCTRL, HostAction::kScreenshot},
                    ChordClass{SDL_SCANCODE_F6, KMOD_LCTRL, HostAction::kToggleRecording},
                    ChordClass{SDL_SCANCODE_F7, KMOD_LCTRL, HostAction::kToggleLook},
                    ChordClass{SDL_SCANCODE_F7, KMOD_RCTRL, HostAction::kToggleLook},
                    ChordClass{SDL_SCANCODE_F11, KMOD_LCTRL, HostAction::kSlower},
                    ChordClass{SDL_SCANCODE_F12, KMOD_LCTRL, HostAction::kFaster},
                    ChordClass{SDL_SCANCODE_PAUSE, KMOD_LALT, HostAction::kTogglePause},
                    ChordClass{SDL_SCANCODE_PAUSE, KMOD_RALT, HostAction::kTogglePause},
                    ChordClass{SDL_SCANCODE_RIGHT, KMOD_LALT, HostAction::kStepForward},
                    ChordClass{SDL_SCANCODE_LEFT, KMOD_RALT, HostAction::kStepBack},
                    // Lock states are no modifiers.
                    ChordClass{SDL_SCANCODE_F5, KMOD_LCTRL | KMOD_NUM | KMOD_CAPS, HostAction::kScreenshot},
                    ChordClass{SDL_SCANCODE_PAUSE, KMOD_LALT | KMOD_NUM, HostAction::kTogglePause}),
    ChordName);

// The modifiers must match exactly: Ctrl+F5 is a screenshot, but Ctrl+Shift+F5, Ctrl+Alt+F5 and
// Alt+F5 are not. Ctrl with F4 or F10 guards the keys next to the bound ones against a range check
// that reaches too far. A new host chord should bring its own near misses here.
INSTANTIATE_TEST_SUITE_P(ProgramKeys, HostActionForKeyTest,
                         testing::Values(ChordClass{SDL_SCANCODE_RETURN, KMOD_NONE, HostAction::kNone},
                                         ChordClass{SDL_SCANCODE_RETURN, KMOD_LCTRL, HostAction::kNone},
                                         ChordClass{SDL_SCANCODE_RETURN, KMOD_LALT | KMOD_LCTRL, HostAction::kNone},
                                         ChordClass{SDL_SCANCODE_F5, KMOD_NONE, HostAction::kNone},
                                         ChordClass{SDL_SCANCODE_F5, KMOD_LALT, HostAction::kNone},
                                         ChordClass{SDL_SCANCODE_F5, KMOD_LCTRL | KMOD_LSHIFT, HostAction::kNone},
                                         ChordClass{SDL_SCANCODE_F5, KMOD_LCTRL | KMOD_LALT, HostAction::kNone},
                                         ChordClass{SDL_SCANCODE_F5, KMOD_LCTRL | KMOD_LGUI, HostAction::kNone},
                                         ChordClass{SDL_SCANCODE_F6, KMOD_NONE, HostAction::kNone},
                                         ChordClass{SDL_SCANCODE_F7, KMOD_NONE, HostAction::kNone},
                                         ChordClass{SDL_SCANCODE_F7, KMOD_LCTRL | KMOD_LSHIFT, HostAction::kNone},
                                         ChordClass{SDL_SCANCODE_F11, KMOD_NONE, HostAction::kNone},
                                         ChordClass{SDL_SCANCODE_F12, KMOD_LSHIFT, HostAction::kNone},
                                         ChordClass{SDL_SCANCODE_F4, KMOD_LCTRL, HostAction::kNone},
                                         ChordClass{SDL_SCANCODE_F10, KMOD_LCTRL, HostAction::kNone},
                                         // Pause alone is the program's Pause, Ctrl+Pause its Ctrl-Break.
                                         ChordClass{SDL_SCANCODE_PAUSE, KMOD_NONE, HostAction::kNone},
                                         ChordClass{SDL_SCANCODE_PAUSE, KMOD_LCTRL, HostAction::kNone},
                                         ChordClass{SDL_SCANCODE_PAUSE, KMOD_LCTRL | KMOD_LALT, HostAction::kNone},
                                         // The arrows alone, or with Shift as well, are the program's.
                                         ChordClass{SDL_SCANCODE_RIGHT, KMOD_NONE, HostAction::kNone},
                                         ChordClass{SDL_SCANCODE_LEFT, KMOD_LALT | KMOD_LSHIFT, HostAction::kNone},
                                         ChordClass{SDL_SCANCODE_A, KMOD_LALT, HostAction::kNone},
                                         ChordClass{SDL_SCANCODE_ESCAPE, KMOD_LCTRL, HostAction::kNone}),
                         ChordName);

// Speeds are in percent. The starting value need not be one of the steps, and the result equals it
// when there is no step further in that direction.
struct SpeedStep {
  uint32_t from;
  bool faster;
  uint32_t to;
};

void PrintTo(const SpeedStep& s, std::ostream* out) {
  *out << s.from << "% " << (s.faster ? "faster" : "slower") << " -> " << s.to << "%";
}

class NextSpeedPercentTest : public testing::TestWithParam<SpeedStep> {};

// The neighbour is the nearest step strictly beyond the start: 110 goes up to 125 and down to 100,
// though 100 is the closer of the two.
TEST_P(NextSpeedPercentTest, StepsToTheNeighbour) {
  const SpeedStep& s = GetParam();
  EXPECT_EQ(NextSpeedPercent(s.from, s.faster), s.to);
}

// The ends differ from a plain clamp: 10 slowed down stays 10 and is not pulled up to the lowest
// step, 25, while 10 made faster does go to 25. At the top, 1000 stays 1000.
INSTANTIATE_TEST_SUITE_P(Steps, NextSpeedPercentTest,
                         testing::Values(SpeedStep{100, true, 125}, SpeedStep{100, false, 75},
                                         SpeedStep{150, true, 200}, SpeedStep{600, true, 1000},
                                         SpeedStep{25, false, 25}, SpeedStep{1000, true, 1000},
                                         // From a --speed between the steps, and beyond them.
                                         SpeedStep{110, true, 125}, SpeedStep{110, false, 100}, SpeedStep{10, true, 25},
                                         SpeedStep{10, false, 10}, SpeedStep{24, false, 24},
                                         SpeedStep{999, true, 1000}),
                         [](const testing::TestParamInfo<SpeedStep>& info) {
                           const SpeedStep& s = info.param;
                           // Gives names such as "100_faster_125". Start and direction together
                           // must be unique among the rows.
                           return std::to_string(s.from) + (s.faster ? "_faster_" : "_slower_") + std::to_string(s.to);
                         });

TEST(NextSpeedPercent, UpAndDownAgainComesBack) {
  for (const uint32_t step : kSpeedSteps) {
    // The lowest step has nothing below it: going down stays at 25, and going up again would then
    // land on the step above, not back on 25.
    if (step == kSpeedSteps[0]) continue;
    EXPECT_EQ(NextSpeedPercent(NextSpeedPercent(step, false), true), step);
  }
}

}  // namespace
