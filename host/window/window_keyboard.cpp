// Presses, releases, the break key and the window's own chords from the real keyboard.
#include "host/window/window_keyboard.h"

#include "host/window/window_keys.h"

namespace {

bool IsKnownScancode(SDL_Scancode scancode) {
  const int index = static_cast<int>(scancode);
  return index > 0 && index < SDL_NUM_SCANCODES;
}

}  // namespace

HostAction WindowKeyboard::OnKeyDown(const SDL_KeyboardEvent& event, uint64_t time_ns, bool to_program) {
  if (event.repeat != 0) return HostAction::kNone;  // the emulated keyboard repeats on its own
  const SDL_Scancode scancode = event.keysym.scancode;
  if (!IsKnownScancode(scancode)) return HostAction::kNone;
  const HostAction action = HostActionForKey(scancode, event.keysym.mod);
  if (action != HostAction::kNone) {
    // Neither this key nor its release is the program's; the modifiers it already saw are
    // released now, as the action (a fullscreen switch, a pause) may swallow the real release.
    const uint16_t modifiers = HostActionModifiers(action);
    if ((modifiers & KMOD_ALT) != 0) {
      Release(SDL_SCANCODE_LALT, time_ns);
      Release(SDL_SCANCODE_RALT, time_ns);
    }
    if ((modifiers & KMOD_CTRL) != 0) {
      Release(SDL_SCANCODE_LCTRL, time_ns);
      Release(SDL_SCANCODE_RCTRL, time_ns);
    }
    return action;
  }
  if (!to_program || pressed_[scancode] != Key::kNone) return HostAction::kNone;
  Key key = KeyFromSdlScancode(scancode);
  const bool ctrl = (event.keysym.mod & KMOD_CTRL) != 0;
  if (ctrl && (scancode == SDL_SCANCODE_PAUSE || scancode == SDL_SCANCODE_SCROLLLOCK)) key = Key::kCtrlBreak;
  if (key == Key::kNone) return HostAction::kNone;
  pressed_[scancode] = key;
  Schedule({time_ns, key, true});
  return HostAction::kNone;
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
  Schedule({time_ns, key, false});
}

void WindowKeyboard::Schedule(const KeyEvent& event) {
  ScheduleKeyEvent(event);
  scheduled_.push_back(event);
}

std::vector<KeyEvent> WindowKeyboard::TakeScheduled() {
  std::vector<KeyEvent> taken;
  taken.swap(scheduled_);
  return taken;
}
