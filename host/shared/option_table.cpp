// The rules of the options table that both hosts word alike.
#include "host/shared/option_table.h"

#include "host/shared/printable_text.h"

std::string CommandLineName(const OptionRow& row) { return std::string("--") + row.name; }

std::string GivenTooOften(const OptionRow& row, const std::string& shown_name, const std::vector<std::string>& values) {
  if (values.size() <= 1 || row.repeatable) return "";
  std::string error = shown_name + " is given " + std::to_string(values.size()) + " times (";
  for (size_t i = 0; i < values.size(); ++i) error += (i == 0 ? "" : ", ") + QuotedText(values[i]);
  return error + "); give it once";
}
