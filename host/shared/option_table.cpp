// The rules of the options table that both hosts word alike.
#include "host/shared/option_table.h"

#include "host/shared/printable_text.h"

// Spells an option's command-line name and words the complaint about a non-repeatable option given
// twice or more, its values listed in order.
std::string CommandLineName(const OptionRow& row) { return std::string("--") + row.name; }

std::string GivenTooOften(const OptionRow& row, const char* shown_name, const std::vector<std::string>& values) {
  std::string error;
  if (values.size() <= 1 || row.repeatable) return error;
  error.append(shown_name).append(" is given ").append(std::to_string(values.size())).append(" times (");
  // Quoting escapes line breaks, so a value cannot split the message.
  for (size_t i = 0; i < values.size(); ++i) error.append(i == 0 ? "" : ", ").append(QuotedText(values[i]));
  return error.append("); give it once");
}
