// --play: what play.sh asks for. In a window when there is a display; where no window opens,
// headless with a default for each of --headless, --record, --keys and --until not given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/run/run_host.h"

// `arguments` are the words given (--play among them), `given` the options parsed from them.
int PlayAsPlaySh(const std::vector<std::string>& arguments, const HostOptions& given, const ProgramInfo& program,
                 const Hosts& hosts);

// How the first scene cycle's timing run ended.
enum class FirstCycle { kFound, kTooLong, kEnded };

struct FirstCycleResult {
  FirstCycle found = FirstCycle::kEnded;
  std::string keys;     // "12.345700:down:esc"
  std::string until;    // "73"
  int stop_status = 0;  // a stop signal's status that came during the timing run
};

// Runs the program silently on `config` for up to 600 emulated seconds to find when its title
// comes back: the first stable palette (three refreshes or more) in mode 13h that repeats an
// earlier one, not counting the one just before it. Esc is held from that pass's second
// refresh, and the run ends 60.5 s later (the fade-out and the credit come before).
FirstCycleResult FindFirstSceneCycle(const ProgramInfo& program, MachineConfig config);
