// Whole numbers as the command line and the page read them: decimal digits and nothing else.
#pragma once

#include <cstdint>
#include <string>

enum class DecimalReading { kNumber, kEmpty, kNotANumber, kOutOfRange };

// Reads `text` as a decimal number from min to max into `value` (left alone unless the
// result is kNumber). Only the digits 0-9 count: no sign, space, point or prefix, and a
// leading zero is not octal ("010" is ten, "0x40" is no number).
DecimalReading ReadDecimal(const std::string& text, uint32_t min, uint32_t max, uint32_t& value);
