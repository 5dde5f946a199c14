// Control characters escaped, so that a message stays on one line.
#include "host/shared/printable_text.h"

#include <cstdio>

std::string PrintableText(const std::string& text) {
  std::string printable;
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(c));
      printable += escaped;
    } else {
      printable += c;
    }
  }
  return printable;
}

std::string QuotedText(const std::string& text) { return "\"" + PrintableText(text) + "\""; }
