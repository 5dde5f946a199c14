// The page's query parameters: the same key scripts and time limit as the command line, and
// the test contract's switches.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/look/monitor_look.h"
#include "pc/model/emulated_pc.h"

struct PageOptions {
  std::vector<KeyEvent> key_events;  // keys=SCRIPT, as --keys
  uint64_t until_ns = UINT64_MAX;    // until=SECONDS, as --until
  bool unpaced = false;              // unpaced=1: as fast as the page allows
  bool trace = false;                // trace=1: the --trace lines in #trace
  std::string machine;               // machine=NAME, as --machine (empty: the default machine)
  uint32_t cycles_per_ms = 0;        // cycles=N, as --cycles (0: the machine's)
  Look look = Look::kCrt;            // look=crt|sharp: the picture the page starts with
};

// The emulated machine that the options choose: machine=, then cycles=.
MachineConfig PageMachineConfig(const PageOptions& options);

// Gives every value of the query parameter `name`, in the query's order (none when it is
// not there).
using QueryLookup = std::function<std::vector<std::string>(const char* name)>;

// The note for the page's parameters that it does not know (names are case-sensitive, as
// on the command line), naming each once in the query's order and listing the known ones;
// empty when it knows them all. The page runs without them: a shared link picks up
// parameters of other sites (utm_source, fbclid).
std::string UnknownParametersNote(const std::vector<std::string>& names);

// Reads every parameter the page knows; others are left alone. Each may be given once, as
// on the command line. On a bad value, a repeat or a NUL byte returns false with one line
// naming it in `error`.
bool ReadPageOptions(const QueryLookup& lookup, PageOptions& options, std::string& error);
