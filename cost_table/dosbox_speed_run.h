// INTRO.EXE in DOSBox at cycles=fixed N (normal core), timed in emulated refreshes: once the
// intro shows mode 13h, DOSBox's video capture is switched on and writes one ZMBV frame per
// emulated refresh however fast the host runs it; after enough scene passes it is switched
// off, ffmpeg decodes it and cost_table/dosbox_capture classifies every frame.
#pragma once

#include <string>

#include "cost_table/dosbox_capture.h"

// The tools a measurement needs that are not installed ("dosbox, ffmpeg"); empty when all are.
std::string MissingDosBoxSpeedTools();

// Measures `passes` whole scene passes at `cycles` in the folder `dir` (its DOSBox files and
// captures), within `timeout_s` of the wall clock; false with the reason in `error`.
// The DOS executables come from `dos_bin` (the dos preset's build when empty).
bool MeasureDosBoxSpeed(const std::string& dir, int cycles, int passes, double timeout_s, SpeedFigures& figures,
                        std::string& error, const std::string& dos_bin = "");
