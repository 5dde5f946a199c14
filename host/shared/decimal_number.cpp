// The one reader of whole numbers given as text.
#include "host/shared/decimal_number.h"

DecimalReading ReadDecimal(const std::string& text, uint32_t min, uint32_t max, uint32_t& value) {
  if (text.empty()) return DecimalReading::kEmpty;
  for (const char c : text) {
    if (c < '0' || c > '9') return DecimalReading::kNotANumber;
  }
  uint64_t number = 0;
  for (const char c : text) {
    number = number * 10 + static_cast<uint64_t>(c - '0');
    if (number > max) return DecimalReading::kOutOfRange;  // also keeps the sum from overflowing
  }
  if (number < min) return DecimalReading::kOutOfRange;
  value = static_cast<uint32_t>(number);
  return DecimalReading::kNumber;
}
