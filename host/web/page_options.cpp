// Reading of the page's query parameters with the command line's own parsers.
#include "host/web/page_options.h"

#include <algorithm>
#include <iterator>

#include "host/shared/decimal_number.h"
#include "host/shared/key_script.h"
#include "host/shared/printable_text.h"
#include "pc/model/emulated_pc.h"

namespace {

constexpr const char* kPageParameters[] = {"keys", "until", "machine", "cycles", "unpaced", "trace", "look"};

// Every parameter the page knows at most once and without a NUL byte, which would cut the
// value short wherever it is read as a C string.
bool CheckEachGivenOnce(const QueryLookup& lookup, std::string& error) {
  for (const char* name : kPageParameters) {
    const std::vector<std::string> values = lookup(name);
    if (values.size() > 1) {
      error = std::string(name) + " is given " + std::to_string(values.size()) + " times (";
      for (size_t i = 0; i < values.size(); ++i) error += (i == 0 ? "" : ", ") + QuotedText(values[i]);
      error += "); give it once";
      return false;
    }
    if (!values.empty() && values.front().find('\0') != std::string::npos) {
      error = std::string(name) + ": the value holds a NUL byte";
      return false;
    }
  }
  return true;
}

// "1" or "0"; a switch given without a value ("?trace") is on.
template <typename Query>
bool ReadSwitch(const Query& query, const char* name, bool& on, std::string& error) {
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

}  // namespace

std::string UnknownParametersNote(const std::vector<std::string>& names) {
  std::vector<std::string> unknown;
  for (const std::string& name : names) {
    const bool known = std::any_of(std::begin(kPageParameters), std::end(kPageParameters),
                                   [&name](const char* page_name) { return name == page_name; });
    if (!known && std::find(unknown.begin(), unknown.end(), name) == unknown.end()) unknown.push_back(name);
  }
  if (unknown.empty()) return "";
  std::string note = unknown.size() == 1 ? "unknown parameter left out: " : "unknown parameters left out: ";
  for (size_t i = 0; i < unknown.size(); ++i) note += (i == 0 ? "" : ", ") + QuotedText(unknown[i]);
  note += "; the page knows ";
  for (size_t i = 0; i < std::size(kPageParameters); ++i) note += (i == 0 ? "" : ", ") + std::string(kPageParameters[i]);
  return note;
}

MachineConfig PageMachineConfig(const PageOptions& options) {
  return ChooseMachine(options.machine.c_str(), options.cycles_per_ms, "");
}

bool ReadPageOptions(const QueryLookup& lookup, PageOptions& options, std::string& error) {
  if (!CheckEachGivenOnce(lookup, error)) return false;
  const auto query = [&lookup](const char* name, std::string& value) {
    const std::vector<std::string> values = lookup(name);
    if (values.empty()) return false;
    value = values.front();
    return true;
  };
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
  if (query("cycles", value) && ReadDecimal(value, 100, 2000000, options.cycles_per_ms) != DecimalReading::kNumber) {
    error = "cycles=" + value + ": give a whole number of cycles a millisecond from 100 to 2000000";
    return false;
  }
  if (query("look", value) && !LookFromName(value, options.look)) {
    error = "look=" + value + ": not a look; give crt or sharp";
    return false;
  }
  return ReadSwitch(query, "unpaced", options.unpaced, error) && ReadSwitch(query, "trace", options.trace, error);
}
