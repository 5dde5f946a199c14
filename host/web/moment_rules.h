// The rules of the page's moments, apart from the page: where a run stops to wait, and the
// live keys written into the run's key script.
#pragma once

#include <cstdint>
#include <string>

#include "pc/model/emulated_pc.h"

// Where the page has the run stop and wait: at the first refresh numbered `number` or later
// (Step, a cancelled seek), or on the refresh on show at emulated `time_ns` (the first whose
// successor is due after it, as --screenshot picks its picture).
struct MomentStop {
  bool set = false;
  uint64_t number = UINT64_MAX;
  uint64_t time_ns = UINT64_MAX;

  bool At(uint64_t refresh_number, uint64_t next_refresh_ns) const {
    return set && (refresh_number >= number || next_refresh_ns > time_ns);
  }
};

// The key script item that gives `event` again ("12.5:down:esc"), its time exact to the ns.
std::string KeyScriptItem(const KeyEvent& event);
