// The real keys' places on the emulated keyboard.
#include "host/window/window_keys.h"

#include <SDL_keyboard.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// Checks, one row per test, that KeyFromSdlScancode gives the emulated key for an SDL scancode. A
// scancode stands for a key's position and not for the letter printed on it, so the results do not
// depend on the host's keyboard layout. The rows are samples from the blocks of the keyboard, and
// the last three are keys that must map to Key::kNone. Test names come from the emulated key
// unless the row brings its own.
struct KeyPlace {
  SDL_Scancode scancode;
  Key key;
  const char* name = nullptr;  // for a key with no place, whose own name would repeat
};

void PrintTo(const KeyPlace& p, std::ostream* out) {
  *out << SDL_GetScancodeName(p.scancode) << " at " << KeyName(p.key);
}

class KeyFromSdlScancodeTest : public testing::TestWithParam<KeyPlace> {};

TEST_P(KeyFromSdlScancodeTest, FindsTheKeyInTheSamePlace) {
  // Compares the names of the two keys, not the enum values.
  EXPECT_EQ(KeyName(KeyFromSdlScancode(GetParam().scancode)), KeyName(GetParam().key));
}

// Left and right modifiers are separate keys here, as are Enter and the keypad's Enter. NONUSHASH,
// the extra key of ISO keyboards, shares the place of the backslash. Two rows with the same Key,
// such as a plain backslash row beside that one, would need a name in the third field, because
// gtest refuses duplicate names.
INSTANTIATE_TEST_SUITE_P(
    Places, KeyFromSdlScancodeTest,
    testing::Values(KeyPlace{SDL_SCANCODE_ESCAPE, Key::kEscape}, KeyPlace{SDL_SCANCODE_GRAVE, Key::kGrave},
                    KeyPlace{SDL_SCANCODE_0, Key::k0}, KeyPlace{SDL_SCANCODE_BACKSPACE, Key::kBackspace},
                    KeyPlace{SDL_SCANCODE_Q, Key::kQ}, KeyPlace{SDL_SCANCODE_RETURN, Key::kEnter},
                    KeyPlace{SDL_SCANCODE_Z, Key::kZ}, KeyPlace{SDL_SCANCODE_SPACE, Key::kSpace},
                    KeyPlace{SDL_SCANCODE_NONUSHASH, Key::kBackslash}, KeyPlace{SDL_SCANCODE_LSHIFT, Key::kLeftShift},
                    KeyPlace{SDL_SCANCODE_RSHIFT, Key::kRightShift}, KeyPlace{SDL_SCANCODE_LCTRL, Key::kLeftCtrl},
                    KeyPlace{SDL_SCANCODE_RCTRL, Key::kRightCtrl}, KeyPlace{SDL_SCANCODE_LALT, Key::kLeftAlt},
                    KeyPlace{SDL_SCANCODE_RALT, Key::kRightAlt}, KeyPlace{SDL_SCANCODE_LGUI, Key::kLeftGui},
                    KeyPlace{SDL_SCANCODE_APPLICATION, Key::kMenu}, KeyPlace{SDL_SCANCODE_F1, Key::kF1},
                    KeyPlace{SDL_SCANCODE_F12, Key::kF12}, KeyPlace{SDL_SCANCODE_PRINTSCREEN, Key::kPrintScreen},
                    KeyPlace{SDL_SCANCODE_SCROLLLOCK, Key::kScrollLock}, KeyPlace{SDL_SCANCODE_PAUSE, Key::kPause},
                    KeyPlace{SDL_SCANCODE_INSERT, Key::kInsert}, KeyPlace{SDL_SCANCODE_PAGEDOWN, Key::kPageDown},
                    KeyPlace{SDL_SCANCODE_UP, Key::kUp}, KeyPlace{SDL_SCANCODE_RIGHT, Key::kRight},
                    KeyPlace{SDL_SCANCODE_NUMLOCKCLEAR, Key::kNumLock},
                    KeyPlace{SDL_SCANCODE_KP_DIVIDE, Key::kKeypadDivide}, KeyPlace{SDL_SCANCODE_KP_7, Key::kKeypad7},
                    KeyPlace{SDL_SCANCODE_KP_0, Key::kKeypad0}, KeyPlace{SDL_SCANCODE_KP_PERIOD, Key::kKeypadPeriod},
                    KeyPlace{SDL_SCANCODE_KP_ENTER, Key::kKeypadEnter},
                    // Keys a PC/AT keyboard does not have.
                    KeyPlace{SDL_SCANCODE_NONUSBACKSLASH, Key::kNone, "nonusbackslash"},
                    KeyPlace{SDL_SCANCODE_F13, Key::kNone, "f13"}, KeyPlace{SDL_SCANCODE_MUTE, Key::kNone, "mute"}),
    [](const testing::TestParamInfo<KeyPlace>& info) {
      // The three kNone rows would otherwise all be named after kNone.
      const std::string name = info.param.name != nullptr ? info.param.name : KeyName(info.param.key);
      // find_first_not_of gives npos when the name holds nothing but digits, so a key named "0"
      // becomes "digit0"; names with a letter in them stay as they are.
      return name.find_first_not_of("0123456789") == std::string::npos ? "digit" + name : name;  // not a case number
    });

}  // namespace
