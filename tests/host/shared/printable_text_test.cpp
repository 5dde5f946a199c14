// Names and values in messages: one line, read as written, whatever bytes they hold.
#include "host/shared/printable_text.h"

#include <gtest/gtest.h>

namespace {

TEST(PrintableText, EscapesWhatATerminalWouldActOnOrReorderAndNothingElse) {
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"plain name.txt", "plain name.txt"},
      {"new\nline", "new\\x0Aline"},
      {"\x1B[2J", "\\x1B[2J"},
      {"del\x7F", "del\\x7F"},
      // C1 controls written in UTF-8, CSI among them.
      {"\xC2\x80\xC2\x9B\xC2\x9F", "\\u0080\\u009B\\u009F"},
      // Bidirectional embeddings, overrides and isolates.
      {"\xE2\x80\xAA\xE2\x80\xAE\xE2\x81\xA6\xE2\x81\xA9", "\\u202A\\u202E\\u2066\\u2069"},
      // Letters beyond ASCII stay: Cyrillic, a no-break space, an emoji.
      {"\xD0\x9F\xD1\x80\xD0\xB8\xC2\xA0\xF0\x9F\x98\x80", "\xD0\x9F\xD1\x80\xD0\xB8\xC2\xA0\xF0\x9F\x98\x80"},
      // Bytes that are no UTF-8: a lone continuation, a cut sequence, an overlong slash, a surrogate.
      {"\x80", "\\x80"},
      {"\xE2\x80", "\\xE2\\x80"},
      {"\xC0\xAF", "\\xC0\\xAF"},
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},
      {"\xF5\x80\x80\x80", "\\xF5\\x80\\x80\\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(PrintableText(c.text), c.shown);
    EXPECT_EQ(QuotedText(c.text), std::string("\"") + c.shown + "\"");
  }
  EXPECT_EQ(PrintableText(std::string("nul\0inside", 10)), "nul\\x00inside");
}

}  // namespace
