// Text from the user (a file name, a value) made fit for a message of one line.
#pragma once

#include <string>

// Control characters (a newline in a file name, say) written as \xNN.
std::string PrintableText(const std::string& text);

// The same in double quotes, as messages quote a value the user gave.
std::string QuotedText(const std::string& text);
