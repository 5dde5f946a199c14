// Text from the user (a file name, a value) made fit for a message of one line.
#pragma once

#include <string>

// The text with what a terminal would act on or reorder written out: C0 and C1 controls and
// DEL as \xNN (C1 in UTF-8 as \u0080 .. \u009F), the bidirectional embedding, override and
// isolate controls as \u202A .. \u202E and \u2066 .. \u2069, and bytes that are no UTF-8 as
// \xNN. Everything else stays as it is.
std::string PrintableText(const std::string& text);

// The same in double quotes, as every message quotes a name or value the user gave.
std::string QuotedText(const std::string& text);
