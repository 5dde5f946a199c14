// What the drawing routines' platform calls cost the emulated CPU, in cycles: the
// instructions of the DOS build around each call (cost_table/dos-build-costs.md), stated by
// each routine with PC_ROUTINE_COST (pc/model/cost_table.h). The DOS build has none.
#pragma once

#include "pc/pc.h"

#if !defined(PC_TARGET_DOS)

// PutPixel's store in DrawText, whose figures below leave it out.
constexpr CallCost kPutPixelStore{3};

// SmoothRun: 54 instructions for four bytes, each four reads and a store: 13.5 a byte,
// charged as 14 (over the compositions' 122560 bytes 61 k too many, against the noise fills'
// 40 k too few, intro/intro_costs.h).
constexpr CallCost kSmoothRunRead{3};
constexpr CallCost kSmoothRunStore{2};

// DrawText: a clear glyph bit costs 14, a set one 20 + sy (8 + 9 sx) for its sx x sy pixels,
// each character of a glyph row 23. Over the intro's texts (build/release/bin/cycle_profile,
// the built-in ROM font: the title's 9344 bit reads find 1971 set bits, 3099 pixel rows and
// 7651 pixels, in 1168 character rows; the greetings' 14976 find 3079, 5097 and 9133 in 1872)
// that is 263 k and 394 k; less PutPixel's 3 a pixel it comes to 25.7 a read in the title and
// 24.5 in the greetings.
constexpr CallCost kDrawTextGlyphRead{25};

// HorizontalLine (its own routine, the word loop unrolled eight times): about 40 for the
// entry, the clipping tests, the odd byte and the exit; 6 for each further word.
constexpr CallCost kHorizontalLineByte{40};
constexpr CallCost kHorizontalLineWord{6};

// The clear's rep stosd, 10 a call.
constexpr CallCost kClearSurfaceFill{10};
// The copy's rep movsd, 12 a call.
constexpr CallCost kCopySurfaceCopy{12};

#endif
