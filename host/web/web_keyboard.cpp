// Presses, releases, the break key and the pointer's Esc from the page.
#include "host/web/web_keyboard.h"

#include "host/shared/key_script.h"

WebKeyboard::WebKeyboard() {
  for (int slot = 0; slot < kMaxSlots; ++slot) {
    pressed_[slot] = Key::kNone;
    pressed_at_ns_[slot] = 0;
  }
}

void WebKeyboard::OnEvent(const PageEvent& event, uint64_t time_ns) {
  switch (event.kind) {
    case PageEventKind::kKeyDown: {
      if (event.index < 0 || event.index >= kDomKeyCount) return;
      Key key = kDomKeys[event.index].key;
      if ((event.flags & kPageEventCtrl) != 0 && (key == Key::kPause || key == Key::kScrollLock)) key = Key::kCtrlBreak;
      Press(event.index, key, time_ns);
      return;
    }
    case PageEventKind::kKeyUp:
      if (event.index >= 0 && event.index < kDomKeyCount) Release(event.index, time_ns);
      return;
    case PageEventKind::kPointerDown:
      if (event.index >= 0 && event.index < kPointerCount) Press(kDomKeyCount + event.index, Key::kEscape, time_ns);
      return;
    case PageEventKind::kPointerUp:
      if (event.index >= 0 && event.index < kPointerCount) Release(kDomKeyCount + event.index, time_ns);
      return;
    case PageEventKind::kReleaseAll:
      for (int slot = 0; slot < kDomKeyCount + kPointerCount; ++slot) Release(slot, time_ns);
      return;
  }
}

// A key already held (the browser's own repeat, or a second press without a release) is
// not pressed again: the emulated keyboard repeats by itself.
void WebKeyboard::Press(int slot, Key key, uint64_t time_ns) {
  if (pressed_[slot] != Key::kNone) return;
  pressed_[slot] = key;
  pressed_at_ns_[slot] = time_ns;
  Schedule({time_ns, key, true});
}

// A press and release handed over at the same refresh would come at one emulated instant,
// which no port poll sees: such a tap is held as long as a key script's tap.
void WebKeyboard::Release(int slot, uint64_t time_ns) {
  const Key key = pressed_[slot];
  if (key == Key::kNone) return;
  pressed_[slot] = Key::kNone;
  if (time_ns <= pressed_at_ns_[slot]) time_ns = pressed_at_ns_[slot] + kTapHoldNs;
  Schedule({time_ns, key, false});
}

void WebKeyboard::Schedule(const KeyEvent& event) {
  if (ScheduleKeyEvent(event) && listener_ != nullptr) listener_(event, listener_context_);
}
