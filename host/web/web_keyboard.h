// The page's key and pointer events as presses and releases of the emulated keyboard.
#pragma once

#include <cstdint>

#include "host/web/page_events.h"
#include "host/web/web_keys.h"

class WebKeyboard {
 public:
  WebKeyboard();
  // Schedules what the event means at `time_ns`, the refresh at which the page handed it over.
  void OnEvent(const PageEvent& event, uint64_t time_ns);
  // Called with every press and release scheduled from now on (the run's live keys).
  void OnScheduled(void (*listener)(const KeyEvent& event, void* context), void* context) {
    listener_ = listener;
    listener_context_ = context;
  }

 private:
  void Press(int slot, Key key, uint64_t time_ns);
  void Release(int slot, uint64_t time_ns);
  void Schedule(const KeyEvent& event);

  // One slot per key of kDomKeys, then the pointer places. Each holds the emulated key its
  // press gave, so that releases match presses, and the time of that press.
  static constexpr int kMaxSlots = kMaxDomKeys + kPointerCount;
  Key pressed_[kMaxSlots];
  uint64_t pressed_at_ns_[kMaxSlots];
  void (*listener_)(const KeyEvent& event, void* context) = nullptr;
  void* listener_context_ = nullptr;
};
