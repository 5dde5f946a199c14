// Control characters, reordering controls and broken UTF-8 escaped, so that a message stays
// on one line and reads as it was written.
#include "host/shared/printable_text.h"

#include <cstdint>
#include <cstdio>

namespace {

// PrintableText walks the text once: ASCII is judged by its byte alone, anything else goes through
// Utf8Sequence, whose result decides between escaping one byte and taking a whole code point.
void AppendByte(std::string& out, unsigned char byte) {
  char escaped[8];
  std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
  out += escaped;
}

void AppendCodePoint(std::string& out, uint32_t code_point) {
  char escaped[12];
  std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(code_point));
  out += escaped;
}

// The length of the well-formed UTF-8 sequence at `text[i]` (2 to 4) and its code point, or 0.
size_t Utf8Sequence(const std::string& text, size_t i, uint32_t& code_point) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  size_t length = 0;
  uint32_t minimum = 0;
  // C0 and C1 could only start overlong two-byte forms, so they end in the 0 branch along with
  // stray continuation bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code_point = lead & 0x1F;
    minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code_point = lead & 0x0F;
    minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code_point = lead & 0x07;
    minimum = 0x10000;
  } else {
    return 0;
  }
  // Checked before the loop, so a sequence cut off by the end of the text is refused without
  // reading past it.
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    code_point = (code_point << 6) | (byte(i + k) & 0x3F);
  }
  // Refuses overlong forms, surrogates and values past U+10FFFF: E0 80 80 decodes to 0, below the
  // minimum 0x800.
  if (code_point < minimum || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) return 0;
  return length;
}

bool IsHiddenControl(uint32_t code_point) {
  return (code_point >= 0x80 && code_point <= 0x9F) || (code_point >= 0x202A && code_point <= 0x202E) ||
         (code_point >= 0x2066 && code_point <= 0x2069);
}

}  // namespace

std::string PrintableText(const std::string& text) {
  std::string printable;
  printable.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    // Unsigned, since with a signed char bytes from 0x80 up would be negative and pass for ASCII
    // below.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (c < 0x20 || c == 0x7F) {
        AppendByte(printable, c);
      } else {
        printable += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    uint32_t code_point = 0;
    const size_t length = Utf8Sequence(text, i, code_point);
    if (length == 0) {
      // Only this byte is consumed, so decoding starts again at the next one: E2 41 gives \xE2,
      // then A.
      AppendByte(printable, c);
      ++i;
    } else if (IsHiddenControl(code_point)) {
      AppendCodePoint(printable, code_point);
      i += length;
    } else {
      printable.append(text, i, length);
      i += length;
    }
  }
  return printable;
}

std::string QuotedText(const std::string& text) { return "\"" + PrintableText(text) + "\""; }
