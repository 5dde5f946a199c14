// Zeroes the programs' variables, as DOS loading a fresh program image does, so that several
// runs can share one process: a moment rebuilt in the window, fuzzing, benchmarks, tests.
#pragma once

// The intro's, with those of the drawing and palette modules it links.
void ResetIntroVariables();
// The font demo's: it has none of its own, only the drawing module's.
void ResetFontDemoVariables();
// Both programs'.
void ResetProgramVariables();
