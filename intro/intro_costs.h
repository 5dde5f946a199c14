// What the intro's routines' platform calls cost the emulated CPU, in cycles: the
// instructions of the DOS build around each call (cost_table/dos-build-costs.md), stated by
// each routine with PC_ROUTINE_COST (pc/model/cost_table.h). The DOS build has none.
#pragma once

#include "pc/pc.h"

#if !defined(PC_TARGET_DOS)

// RenderBumpFrame reads HeightMap four times for each pixel in the light's window (through
// Height), which costs 20 instructions: 5 a read. A lit pixel's store costs 2 more.
//
// The pixel loop leaves the device events that fall due in it to its next device access: it
// only touches conventional memory and is at most one frame's work, 0.73 M cycles, and
// checking for events at each of its 131 k reads would be most of what the loop costs the
// host.
constexpr CallCost kHeightRead{5, DueEvents::kAtNextDeviceAccess};
constexpr CallCost kLitPixelStore{2, DueEvents::kAtNextDeviceAccess};

// RenderBumpFrame's own work outside its pixels, once a frame: 40 for the routine and 1 for
// its call, 40 for each of the 242.7 columns inside the light's window and 13 for each of the
// 76.3 outside (averages of the first six scene passes, cycle_profile). RenderBumpFrame makes
// no platform call for a column (one outside the window makes none at all), so this is
// charged to the next call of the frame loop that comes once a frame: FillRun's FillDwords.
constexpr uint32_t kRenderBumpFrameFixedCycles = 40 + 1 + (2427 * 40 + 763 * 13 + 5) / 10;
// FillRun's own 39 and the 6 of its call; with RenderBumpFrame's frame and column work 10786.
constexpr CallCost kFillRunFill{39 + 6 + kRenderBumpFrameFixedCycles};

// The noise fills are inlined at each call: a zero byte costs 14 with RandomBelow (16 in the
// band fills), another byte 8 (9 in the band fills); charged as HeightMap's.
constexpr CallCost kNoiseFillRead{8};
constexpr CallCost kNoiseFillStore{6};

// The frame loop and the port 60h read: about 20.
constexpr CallCost kEscapeHeldRead{20};

// BuildLightPath, once a run: Sine and Cosine 6 each, RoundHalfAway 27 on average, each with
// a quarter of the loop (28).
constexpr CallCost kLightPathSine{6 + 7};
constexpr CallCost kLightPathCosine{6 + 7};
constexpr CallCost kLightPathRound{27 + 7};

#endif
