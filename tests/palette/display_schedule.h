// When the emulated display is in vertical retrace, worked out from the mode's timing, and a
// host that keeps the DAC of every refresh.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pc/model/machine.h"
#include "pc/model/vga.h"

// The display timing of the current mode, counted from the start of its frame 0.
struct DisplaySchedule {
  uint64_t epoch_ns;
  uint64_t dot_clock_khz;
  uint64_t dots_per_line;

  static DisplaySchedule Current();

  uint64_t DotsPerFrame() const { return dots_per_line * kVerticalTotalLines; }
  // The first nanosecond at which `dots` dot clocks have passed since the epoch.
  uint64_t NsAtDot(uint64_t dots) const;
  uint64_t RetraceStartNs(uint64_t frame) const;
  uint64_t RetraceEndNs(uint64_t frame) const;  // exclusive
  bool InRetrace(uint64_t time_ns) const;
  // Retrace starts s with after_ns < s <= until_ns, ascending.
  std::vector<uint64_t> RetraceStartsIn(uint64_t after_ns, uint64_t until_ns) const;
};

using DacTable = std::array<DacEntry, 256>;

DacTable CurrentDac();

class DacSamplingHost : public MachineHost {
 public:
  struct Sample {
    uint64_t time_ns;
    DacTable dac;
  };
  void OnRefresh(const Frame& frame) override;
  void OnConsoleOutput(uint8_t) override {}
  std::vector<Sample> samples;
};

// What a 64-step fade did: when it ran, the retraces it waited for, and the DAC after each step.
struct FadeRecord {
  uint64_t called_ns = 0;
  uint64_t returned_ns = 0;
  std::vector<uint64_t> retrace_starts;  // those between the call and the return
  std::vector<DacTable> after_step;      // after_step[k - 1]: the DAC after step k
};

// Runs `fade` and reads each step's result from the refresh that follows it: a step runs
// right after its retrace begins, and the next refresh (line 400) comes before the next step.
FadeRecord RecordFade(DacSamplingHost& host, void (*fade)());
