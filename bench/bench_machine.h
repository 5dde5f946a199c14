// The emulated PC set up for the benchmarks: a host that shows nothing, and the intro's
// state as its frame loop finds it.
#pragma once

#include <cstdint>

#include "pc/model/emulated_pc.h"

class SilentHost : public MachineHost {
 public:
  void OnRefresh(const Frame&) override {}
  void OnConsoleOutput(uint8_t) override {}
};

// Powers on in mode 13h with both surfaces at fixed segments, the ROM font, the light path
// and the title scene composed: what the first title frame works on.
void PrepareTitleFrame(SilentHost& host);
