// Test support: a powered-on emulated PC with a host that records what it was told.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/model/cost_table.h"
#include "pc/model/machine.h"

class RecordingHost : public MachineHost {
 public:
  void OnRefresh(const Frame& frame) override;
  void OnConsoleOutput(uint8_t character) override { console += static_cast<char>(character); }
  void OnKeyboardPortRead(uint64_t time_ns, uint8_t value) override { port60_reads.push_back({time_ns, value}); }

  struct PortRead {
    uint64_t time_ns;
    uint8_t value;
  };
  std::vector<uint64_t> refresh_times_ns;
  std::string console;
  std::vector<PortRead> port60_reads;
  Frame last_frame;
  bool keep_frames = false;
  std::vector<Frame> frames;  // every refresh, when keep_frames is set
};

// A machine whose CPU does one cycle a nanosecond (1000000 a millisecond), with an ISA bus:
// every time in a test on it is a whole sum of the costs, with no remainder.
MachineConfig NanosecondMachine();

// The time the next In(port) takes on the running machine, in ns (rounded down): from a test,
// or from a program routine that states `cost` for its reads.
uint64_t PortReadNs();
uint64_t PortReadNs(CallCost cost);

// Powers the machine on with `config` and a fresh recording host.
RecordingHost& PowerOnForTest(const MachineConfig& config = MachineConfig{});

// The frame the display would show now (rendered on demand, outside the refresh schedule).
Frame CurrentPicture();
