// The manual page (roff, section 6) of a program, made from the same texts as its --help.
#pragma once

#include <string>
#include <vector>

struct ManualOption {
  std::string name;        // "--speed"
  std::string value_name;  // "PERCENT"; empty for a flag
  std::string help;
};

struct ManualText {
  std::string command;      // the installed name: "vkr-intro"
  std::string version;      // "1.0.0"
  std::string date;         // "2027-01-03", or empty
  std::string description;  // --help's first line
  std::vector<ManualOption> options;
  // --help's footer: paragraphs parted by an empty line. A paragraph whose first line ends in
  // ':' and whose other lines are "  NAME: TEXT" is a list under a heading; one that begins
  // "Exit status: " becomes the EXIT STATUS section.
  std::string footer;
};

std::string ManualPage(const ManualText& text);

// The date of SOURCE_DATE_EPOCH (seconds since 1970, as reproducible builds set it) as
// YYYY-MM-DD in UTC; empty when it is not set or not a number.
std::string SourceDate();
