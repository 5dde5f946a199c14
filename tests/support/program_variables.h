// Zeroes the programs' variables, as DOS loading a fresh program image does, so that several
// runs can share one process (fuzzing, benchmarks).
#pragma once

void ResetProgramVariables();
