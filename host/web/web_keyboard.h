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

 private:
  void Press(int slot, Key key, uint64_t time_ns);
  void Release(int slot, uint64_t time_ns);

  // One slot per key of kDomKeys, then the pointer places. Each holds the emulated key its
  // press gave, so that releases match presses, and the time of that press.
  static constexpr int kMaxSlots = kMaxDomKeys + kPointerCount;
  Key pressed_[kMaxSlots];
  uint64_t pressed_at_ns_[kMaxSlots];
};
