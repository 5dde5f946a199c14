// The moments' side of the page (page_moments.js), reached through Module.webPage.
#include "host/web/web_moments.h"

#include <emscripten.h>

#include <string>

#include "pc/model/emulated_pc.h"

// The JavaScript inside EM_JS is not C++: clang-format would break its operators.
// clang-format off
EM_JS(double, WebStopNumber, (), { return Module.webPage.stopNumber(); });
// Numbers and times cross to the page as doubles, which hold whole nanoseconds exactly up to 2^53,
// about 104 days of emulated time.
EM_JS(double, WebStopNs, (), { return Module.webPage.stopNs(); });
EM_JS(void, WebWaiting, (double number, double time_ns, double next_ns, double shown_number, double shown_ns, int stopped), {
  Module.webPage.waiting(number, time_ns, next_ns, shown_number, shown_ns, stopped !== 0);
});
EM_JS(void, WebKeyItem, (const char* item, int script_events), { Module.webPage.keyItem(UTF8ToString(item), script_events); });
EM_JS(void, WebKeyScriptFull, (), { Module.webPage.keyScriptFull(); });
// clang-format on

void PageMoments::ReadStop() {
  const double number = WebStopNumber();
  const double time_ns = WebStopNs();
  // Zero is a valid stop, and a negative value means none of that kind. Either kind alone sets the
  // stop, and the absent one becomes UINT64_MAX: 120 and -1 give refresh 120 with no time bound.
  stop_.set = number >= 0 || time_ns >= 0;
  stop_.number = number >= 0 ? static_cast<uint64_t>(number) : UINT64_MAX;
  stop_.time_ns = time_ns >= 0 ? static_cast<uint64_t>(time_ns) : UINT64_MAX;
}

// The time passed is the next refresh's, not the frame's own.
bool PageMoments::StopsAt(const Frame& frame) const { return stop_.At(frame.number, NextRefreshTimeNs()); }

void PageMoments::TellWaiting(const Frame* at, int64_t shown_number, uint64_t shown_time_ns, bool stopped) const {
  WebWaiting(at != nullptr ? static_cast<double>(at->number) : -1, at != nullptr ? static_cast<double>(at->time_ns) : 0,
             static_cast<double>(NextRefreshTimeNs()), static_cast<double>(shown_number),
             static_cast<double>(shown_time_ns), stopped ? 1 : 0);
}

void PageMoments::KeyScheduled(const KeyEvent& event) {
  if (script_events_ >= static_cast<size_t>(kMaxPendingKeyEvents)) {
    // The first event past the limit finds the count equal to it, tells the page once and moves
    // the count beyond, so later events are dropped silently.
    if (script_events_++ == static_cast<size_t>(kMaxPendingKeyEvents)) WebKeyScriptFull();
    return;
  }
  ++script_events_;
  // The count sent already includes this event.
  WebKeyItem(KeyScriptItem(event).c_str(), static_cast<int>(script_events_));
}
