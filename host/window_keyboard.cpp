// Presses, releases, the break key and Alt+Enter from the real keyboard.
#include "host/window_keyboard.h"

#include "host/window_keys.h"

namespace {

bool IsKnownScancode(SDL_Scancode scancode) {
  const int index = static_cast<int>(scancode);
  return index > 0 && index < SDL_NUM_SCANCODES;
}

}  // namespace

WindowKeyboard::Request WindowKeyboard::OnKeyDown(const SDL_KeyboardEvent& event, uint64_t time_ns) {
  if (event.repeat != 0) return Request::kNone;  // the emulated keyboard repeats on its own
  const SDL_Scancode scancode = event.keysym.scancode;
  if (!IsKnownScancode(scancode)) return Request::kNone;
  if (scancode == SDL_SCANCODE_RETURN && (event.keysym.mod & KMOD_ALT) != 0) {
    // Neither this Enter nor its release is the program's; the Alt it already saw is
    // released now, as the switch may swallow the real release.
    Release(SDL_SCANCODE_LALT, time_ns);
    Release(SDL_SCANCODE_RALT, time_ns);
    return Request::kToggleFullscreen;
  }
  if (pressed_[scancode] != Key::kNone) return Request::kNone;
  Key key = KeyFromSdlScancode(scancode);
  const bool ctrl = (event.keysym.mod & KMOD_CTRL) != 0;
  if (ctrl && (scancode == SDL_SCANCODE_PAUSE || scancode == SDL_SCANCODE_SCROLLLOCK)) key = Key::kCtrlBreak;
  if (key == Key::kNone) return Request::kNone;
  pressed_[scancode] = key;
  ScheduleKeyEvent({time_ns, key, true});
  return Request::kNone;
}

void WindowKeyboard::OnKeyUp(const SDL_KeyboardEvent& event, uint64_t time_ns) {
  const SDL_Scancode scancode = event.keysym.scancode;
  if (!IsKnownScancode(scancode)) return;
  Release(scancode, time_ns);
}

void WindowKeyboard::ReleaseAll(uint64_t time_ns) {
  for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
    Release(static_cast<SDL_Scancode>(scancode), time_ns);
  }
}

void WindowKeyboard::Release(SDL_Scancode scancode, uint64_t time_ns) {
  const Key key = pressed_[scancode];
  if (key == Key::kNone) return;
  pressed_[scancode] = Key::kNone;
  ScheduleKeyEvent({time_ns, key, false});
}
