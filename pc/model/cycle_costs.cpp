// The cost table's lookup for unoptimised builds, which do not fold it: each routine's name is
// looked up once and its figures kept by the name's address.
#include "pc/model/cycle_costs.h"

#if !defined(__OPTIMIZE__)

namespace {

struct CachedRoutine {
  const char* routine = nullptr;
  CallCost costs[static_cast<int>(PlatformCall::kCount)] = {};
};

CachedRoutine g_cache[1024];

}  // namespace

CallCost CallCostAt(const char* routine, PlatformCall call) {
  const auto address = reinterpret_cast<uintptr_t>(routine);
  for (size_t probe = 0; probe < sizeof g_cache / sizeof g_cache[0]; ++probe) {
    CachedRoutine& slot = g_cache[(address / 8 + probe) % (sizeof g_cache / sizeof g_cache[0])];
    if (slot.routine == routine) return slot.costs[static_cast<int>(call)];
    if (slot.routine != nullptr) continue;
    slot.routine = routine;
    for (int c = 0; c < static_cast<int>(PlatformCall::kCount); ++c) slot.costs[c] = RoutineCallCost(routine, PlatformCall(c));
    return slot.costs[static_cast<int>(call)];
  }
  return RoutineCallCost(routine, call);  // more routines than the cache holds
}

#endif
