/*
 * Turns a program's help texts into one roff page, built from top to bottom in a string stream.
 * ManualPage writes the fixed sections and cuts the footer at its empty lines; Paragraph then sets
 * each piece as running text or as a headed list. Caller text goes through Roff, or through
 * TextLine where it starts an output line, while the date is written as it comes. SourceDate
 * stands apart and supplies a date that does not depend on the clock.
 */
#include "host/run/manual_page.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>

namespace {

// Text as roff prints it: backslashes and dashes escaped, characters beyond ASCII by their
// code point, and a line that would start with a control character guarded.
std::string Roff(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\\') {
      out += "\\e";
    } else if (byte == '-') {
      out += "\\-";
    } else if (byte < 0x80) {
      out += static_cast<char>(byte);
    } else {
      // One UTF-8 sequence; a stray byte is shown as the replacement character.
      int length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
      // The lead byte gives its low bits and each following byte six more: C3 A9 starts as 3,
      // becomes 3 * 64 + 29h = E9h and prints as \[u00E9].
      uint32_t code = length == 4 ? byte & 0x07 : length == 3 ? byte & 0x0F : byte & 0x1F;
      bool valid = length > 1 && i + length <= text.size();
      for (int k = 1; valid && k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        valid = (next & 0xC0) == 0x80;
        code = (code << 6) | (next & 0x3F);
      }
      if (!valid) {
        code = 0xFFFD;
        // Only the bad byte is used up, so the byte after it is read afresh as a possible start.
        length = 1;
      }
      char name[16];
      std::snprintf(name, sizeof name, "\\[u%04X]", static_cast<unsigned>(code));
      out += name;
      // The loop's own ++i steps over the sequence's last byte.
      i += length - 1;
    }
  }
  return out;
}

// A line of running text: never one that roff takes for a request.
std::string TextLine(const std::string& text) {
  const std::string line = Roff(text);
  return (!line.empty() && (line[0] == '.' || line[0] == '\'')) ? "\\&" + line : line;
}

// Gives one part more than there are separators, so empty text yields a single empty part and the
// result is never empty.
std::vector<std::string> Split(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(separator, start);
    // On the last part `end` is npos, and substr cuts the oversized count down to the rest of the
    // text.
    parts.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return parts;
    start = end + separator.size();
  }
}

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// List items are indented, so an item ending in ':' is not taken for a heading.
bool IsHeading(const std::string& line) { return !line.empty() && line[0] != ' ' && line.back() == ':'; }

void Paragraph(std::ostringstream& page, const std::string& paragraph) {
  const std::vector<std::string> lines = Split(paragraph, "\n");
  if (lines.size() < 2 || !IsHeading(lines[0])) {
    page << ".PP\n" << TextLine(paragraph) << "\n";
    return;
  }
  // Every line is tested again, since one paragraph may hold several headings, as the lists of
  // machines and video buses do.
  for (const std::string& line : lines) {
    if (IsHeading(line)) {
      page << ".SS " << Roff(line.substr(0, line.size() - 1)) << "\n";
      continue;
    }
    std::string item = line;
    while (!item.empty() && item[0] == ' ') item.erase(0, 1);
    // Only the first ": " parts name from text: "NAME: a: b" gives the tag NAME and the text "a:
    // b".
    const size_t colon = item.find(": ");
    page << ".TP\n";
    if (colon == std::string::npos) {
      page << TextLine(item) << "\n";
    } else {
      page << ".B " << Roff(item.substr(0, colon)) << "\n" << TextLine(item.substr(colon + 2)) << "\n";
    }
  }
}

}  // namespace

std::string ManualPage(const ManualText& text) {
  std::ostringstream page;
  page << ".TH " << Upper(Roff(text.command)) << " 6 \"" << text.date << "\" \"" << Roff(text.command) << " "
       << Roff(text.version) << "\" \"Games\"\n";
  // The NAME line takes the description as a phrase: "Plays it." becomes "plays it".
  std::string summary = text.description;
  if (!summary.empty() && summary.back() == '.') summary.pop_back();
  if (!summary.empty() && summary[0] >= 'A' && summary[0] <= 'Z')
    summary[0] = static_cast<char>(summary[0] - 'A' + 'a');
  page << ".SH NAME\n" << Roff(text.command) << " \\- " << Roff(summary) << "\n";
  page << ".SH SYNOPSIS\n.B " << Roff(text.command) << "\n[\\fIOPTION\\fR]...\n";
  page << ".SH DESCRIPTION\n" << TextLine(text.description) << "\n";
  page << ".SH OPTIONS\n";
  for (const ManualOption& option : text.options) {
    page << ".TP\n\\fB" << Roff(option.name) << "\\fR";
    if (!option.value_name.empty()) page << " \\fI" << Roff(option.value_name) << "\\fR";
    page << "\n" << TextLine(option.help) << "\n";
  }
  // Held back until the loop ends, so that EXIT STATUS follows DETAILS wherever its paragraph
  // stands in the footer.
  std::string exit_status;
  bool details = false;
  for (const std::string& paragraph : Split(text.footer, "\n\n")) {
    const std::string exit_heading = "Exit status: ";
    if (paragraph.compare(0, exit_heading.size(), exit_heading) == 0) {
      exit_status = paragraph.substr(exit_heading.size());
      if (!exit_status.empty() && exit_status[0] >= 'a' && exit_status[0] <= 'z') {
        exit_status[0] = static_cast<char>(exit_status[0] - 'a' + 'A');
      }
      continue;
    }
    if (!details) page << ".SH DETAILS\n";
    details = true;
    Paragraph(page, paragraph);
  }
  if (!exit_status.empty()) page << ".SH EXIT STATUS\n" << TextLine(exit_status) << "\n";
  return page.str();
}

std::string SourceDate() {
  const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
  if (epoch == nullptr || *epoch == '\0') return "";
  char* end = nullptr;
  const long long seconds = std::strtoll(epoch, &end, 10);
  // Trailing characters or a negative number give no date; 86400 gives 1970-01-02.
  if (*end != '\0' || seconds < 0) return "";
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm utc{};
  // Fails when the year does not fit in a tm.
  if (gmtime_r(&time, &utc) == nullptr) return "";
  char date[16];
  std::strftime(date, sizeof date, "%Y-%m-%d", &utc);
  return date;
}
