// The one reader of whole numbers (command line and page): decimal digits only, the range
// checked without overflow up to the largest 32-bit number, and the value left alone when
// the text is refused.
#include "host/shared/decimal_number.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(DecimalNumber, ReadsDigitsOnlyWithinTheRange) {
  constexpr uint32_t kUntouched = 77;
  const struct {
    const char* text;
    uint32_t min, max;
    DecimalReading reading;
    uint32_t value;
  } cases[] = {
      {"0", 0, 10, DecimalReading::kNumber, 0},
      {"010", 0, 100, DecimalReading::kNumber, 10},
      {"00000000000000000000007", 1, 8, DecimalReading::kNumber, 7},
      {"100", 100, 2000000, DecimalReading::kNumber, 100},
      {"2000000", 100, 2000000, DecimalReading::kNumber, 2000000},
      {"4294967295", 0, UINT32_MAX, DecimalReading::kNumber, UINT32_MAX},
      {"99", 100, 2000000, DecimalReading::kOutOfRange, kUntouched},
      {"2000001", 100, 2000000, DecimalReading::kOutOfRange, kUntouched},
      {"4294967296", 0, UINT32_MAX, DecimalReading::kOutOfRange, kUntouched},
      {"42949672950", 0, UINT32_MAX, DecimalReading::kOutOfRange, kUntouched},
      {"99999999999999999999999999999", 0, UINT32_MAX, DecimalReading::kOutOfRange, kUntouched},
      {"", 0, 10, DecimalReading::kEmpty, kUntouched},
      {"+1", 0, 10, DecimalReading::kNotANumber, kUntouched},
      {"-1", 0, 10, DecimalReading::kNotANumber, kUntouched},
      {" 1", 0, 10, DecimalReading::kNotANumber, kUntouched},
      {"1 ", 0, 10, DecimalReading::kNotANumber, kUntouched},
      {"0x10", 0, 100, DecimalReading::kNotANumber, kUntouched},
      {"1.0", 0, 10, DecimalReading::kNotANumber, kUntouched},
      {"1e3", 0, 10000, DecimalReading::kNotANumber, kUntouched},
      {"\xD9\xA1", 0, 10, DecimalReading::kNotANumber, kUntouched},  // an Arabic-Indic digit one
      {"99999999999999999999x", 0, 10, DecimalReading::kNotANumber, kUntouched},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    uint32_t value = kUntouched;
    EXPECT_EQ(ReadDecimal(c.text, c.min, c.max, value), c.reading);
    EXPECT_EQ(value, c.value);
  }
}

}  // namespace
