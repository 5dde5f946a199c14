// What the palette routines' port accesses cost the emulated CPU, in cycles, besides the port
// delay: the instructions of the DOS build around each access (cost_table/dos-build-costs.md),
// stated by each routine with PC_ROUTINE_COST (pc/model/cost_table.h). The DOS build has none.
#pragma once

#include "pc/pc.h"

#if !defined(PC_TARGET_DOS)

// WaitRetrace: 4 a read of 3DAh.
constexpr CallCost kWaitRetraceRead{4};

// The palette loops are inlined into their callers: per entry SavePalette 14 (out, 3 in),
// RestorePalette 14, SetTitleRamps 13, BlackOutPalette 10 (out, 3 out), and the fade steps
// 29 to 38 for both. GetColor 14 an entry, SetColor 16.
constexpr CallCost kGetColorIndex{2};
constexpr CallCost kGetColorRead{4};
constexpr CallCost kSetColorWrite{4};

#endif
