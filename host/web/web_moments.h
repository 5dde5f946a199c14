// The page's moments in the run: where the page has it stop and wait (a moment, the next
// refresh, a cancelled seek), what the page is told whenever it waits, and the live keys
// that join the run's key script.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/web/moment_rules.h"
#include "pc/model/emulated_pc.h"

class PageMoments {
 public:
  explicit PageMoments(size_t given_key_events) : script_events_(given_key_events) {}

  // After every wake: the stop the page asks for now.
  void ReadStop();
  // Heading for a stop: unpaced, and nothing drawn before it.
  bool Hurrying() const { return stop_.set; }
  bool StopsAt(const Frame& frame) const;
  // Before every wait: the refresh the run is at (nullptr before the first), the one on
  // show (-1: none yet), and whether the run stopped there.
  void TellWaiting(const Frame* at, int64_t shown_number, uint64_t shown_time_ns, bool stopped) const;
  // A live press or release, which joins the script while it holds fewer events than the
  // emulated keyboard takes at power-on.
  void KeyScheduled(const KeyEvent& event);

 private:
  MomentStop stop_;
  size_t script_events_;
};
