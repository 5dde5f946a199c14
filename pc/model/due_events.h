// When the device events that fall due during a platform call's cycles run: a scheduling
// choice, kept apart from what the calls cost (pc/model/cycle_costs.h).
#pragma once

#include <cstdint>

// Before the call ends, or at the routine's next port access, video memory store or machine
// call. The second is for loops that only touch conventional memory, which no device sees,
// and that end within a frame: the events then run at that access, at their own times, and
// find what they would have found.
enum class DueEvents : uint8_t { kAtTheCall, kAtNextDeviceAccess };

// The routines whose calls leave due events to their next device access. The renderer's
// pixel loop (the HeightMap reads in Height and the lit pixels' stores in RenderBumpFrame)
// is at most one frame's work, 0.73 M cycles: checking for events at each of its 131 k reads
// would be most of what the loop costs the host. The names are keys of the cost table.
constexpr const char* kRoutinesLeavingDueEvents[] = {"Height", "RenderBumpFrame"};
