// Reading of the page's query parameters with the command line's own parsers.
#include "host/web/page_options.h"

#include "host/shared/key_script.h"
#include "pc/model/machine_presets.h"

namespace {

// "1" or "0"; a switch given without a value ("?trace") is on.
bool ReadSwitch(const QueryLookup& query, const char* name, bool& on, std::string& error) {
  std::string value;
  if (!query(name, value)) return true;
  if (value.empty() || value == "1") {
    on = true;
  } else if (value == "0") {
    on = false;
  } else {
    error = std::string(name) + "=" + value + ": give 1 or 0";
    return false;
  }
  return true;
}

// Digits only, read as decimal, as the command line reads its numbers.
bool ReadCycles(const std::string& value, uint32_t& cycles) {
  if (value.empty() || value.size() > 7) return false;
  uint32_t number = 0;
  for (const char c : value) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + static_cast<uint32_t>(c - '0');
  }
  if (number < 100 || number > 2000000) return false;
  cycles = number;
  return true;
}

}  // namespace

MachineConfig PageMachineConfig(const PageOptions& options) {
  return ChooseMachine(options.machine.c_str(), options.cycles_per_ms, "");
}

bool ReadPageOptions(const QueryLookup& query, PageOptions& options, std::string& error) {
  std::string value;
  if (query("keys", value)) {
    std::string script_error;
    if (!ParseKeyScript(value, options.key_events, script_error)) {
      error = "keys: " + script_error;
      return false;
    }
  }
  if (query("until", value) && !ParseSeconds(value, options.until_ns)) {
    error = "until=" + value + ": not a number of seconds";
    return false;
  }
  if (query("machine", value)) {
    if (FindMachinePreset(value.c_str()) == nullptr) {
      error = "machine=" + value + ": not a machine; give one of";
      for (const MachinePreset& preset : kMachinePresets) error += std::string(" ") + preset.name;
      return false;
    }
    options.machine = value;
  }
  if (query("cycles", value) && !ReadCycles(value, options.cycles_per_ms)) {
    error = "cycles=" + value + ": give a whole number of cycles a millisecond from 100 to 2000000";
    return false;
  }
  return ReadSwitch(query, "unpaced", options.unpaced, error) && ReadSwitch(query, "trace", options.trace, error);
}
