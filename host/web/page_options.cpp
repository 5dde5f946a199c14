// Reading of the page's query parameters by the rows of the options table, with the command
// line's own parsers.
#include "host/web/page_options.h"

#include <algorithm>

#include "host/shared/decimal_number.h"
#include "host/shared/key_script.h"
#include "host/shared/option_table.h"
#include "host/shared/printable_text.h"
#include "pc/model/emulated_pc.h"

namespace {

constexpr auto kPageRows = PageOptionRows();

// Each kind of value but the switches is one parameter of the page, which knows its field
// by its kind; the switches go by name.
constexpr bool OneParameterOfEachKind() {
  for (size_t i = 0; i < kPageRows.size(); ++i) {
    for (size_t j = i + 1; j < kPageRows.size(); ++j) {
      if (kPageRows[i].value == kPageRows[j].value && kPageRows[i].value != OptionValue::kSwitch) return false;
    }
    if (kPageRows[i].value == OptionValue::kSwitch && !option_rows::SameName(kPageRows[i].name, "unpaced") &&
        !option_rows::SameName(kPageRows[i].name, "trace")) {
      return false;
    }
  }
  return true;
}
static_assert(OneParameterOfEachKind(), "a page parameter without a field in PageOptions");

// Every parameter the page knows given no more often than its row allows and without a NUL
// byte, which would cut the value short wherever it is read as a C string.
bool CheckEachGivenOnce(const QueryLookup& lookup, std::string& error) {
  for (const OptionRow& row : kPageRows) {
    const std::vector<std::string> values = lookup(row.name);
    error = GivenTooOften(row, row.name, values);
    if (!error.empty()) return false;
    if (!values.empty() && values.front().find('\0') != std::string::npos) {
      error.assign(row.name).append(": the value holds a NUL byte");
      return false;
    }
  }
  return true;
}

// False with one line "NAME=VALUE: WHY" in `error`.
bool Refuse(const OptionRow& row, const std::string& value, const char* why, std::string& error) {
  error.assign(row.name).append("=").append(value).append(": ").append(why);
  return false;
}

// Reads the row's value into its field; false with the reason in `error`.
bool ReadParameter(const OptionRow& row, const std::string& value, PageOptions& options, std::string& error) {
  switch (row.value) {
    case OptionValue::kKeyScript:
      // More events than the keyboard queues (the row's max) are refused when they are
      // scheduled, in the words of the command line's scheduling.
      if (ParseKeyScript(value, options.key_events, error)) return true;
      error.insert(0, ": ").insert(0, row.name);
      return false;
    case OptionValue::kSeconds:
      return ParseSeconds(value, options.until_ns) || Refuse(row, value, "not a number of seconds", error);
    case OptionValue::kMachine: {
      if (FindMachinePreset(value.c_str()) != nullptr) {
        options.machine = value;
        return true;
      }
      Refuse(row, value, "not a machine; give one of", error);
      for (const MachinePreset& preset : kMachinePresets) error.append(" ").append(preset.name);
      return false;
    }
    case OptionValue::kWholeNumber:
      if (ReadDecimal(value, row.min, row.max, options.cycles_per_ms) == DecimalReading::kNumber) return true;
      Refuse(row, value, "give a whole number of ", error);
      error.append(row.page_unit).append(" from ").append(std::to_string(row.min)).append(" to ");
      error.append(std::to_string(row.max));
      return false;
    case OptionValue::kLook:
      return LookFromName(value, options.look) || Refuse(row, value, "not a look; give crt or sharp", error);
    case OptionValue::kSwitch: {
      bool& on = option_rows::SameName(row.name, "trace") ? options.trace : options.unpaced;
      if (value != "0" && value != "1" && !(value.empty() && row.empty_allowed)) {
        return Refuse(row, value, "give 1 or 0", error);
      }
      on = value != "0";
      return true;
    }
    default: return Refuse(row, value, "not read by the page", error);
  }
}

}  // namespace

std::string UnknownParametersNote(const std::vector<std::string>& names) {
  std::vector<std::string> unknown;
  for (const std::string& name : names) {
    const bool known =
        std::any_of(kPageRows.begin(), kPageRows.end(), [&name](const OptionRow& row) { return name == row.name; });
    if (!known && std::find(unknown.begin(), unknown.end(), name) == unknown.end()) unknown.push_back(name);
  }
  if (unknown.empty()) return "";
  std::string note = unknown.size() == 1 ? "unknown parameter left out: " : "unknown parameters left out: ";
  for (size_t i = 0; i < unknown.size(); ++i) note += (i == 0 ? "" : ", ") + QuotedText(unknown[i]);
  note += "; the page knows ";
  for (size_t i = 0; i < kPageRows.size(); ++i) note += (i == 0 ? "" : ", ") + std::string(kPageRows[i].name);
  return note;
}

MachineConfig PageMachineConfig(const PageOptions& options) {
  return ChooseMachine(options.machine.c_str(), options.cycles_per_ms, "");
}

bool ReadPageOptions(const QueryLookup& lookup, PageOptions& options, std::string& error) {
  if (!CheckEachGivenOnce(lookup, error)) return false;
  // The values in the page's order, then the switches.
  for (const bool switches : {false, true}) {
    for (const OptionRow& row : kPageRows) {
      if ((row.value == OptionValue::kSwitch) != switches) continue;
      const std::vector<std::string> values = lookup(row.name);
      if (!values.empty() && !ReadParameter(row, values.front(), options, error)) return false;
    }
  }
  return true;
}
