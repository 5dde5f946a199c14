// FillRun: 32-bit stores of one byte value over a run of a surface.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "intro/bump_renderer.h"
#include "pc/model/memory.h"
#include "tests/support/test_machine.h"

namespace {

// Lays a guard value over a test surface and its surroundings, fills one run, and compares each
// byte of the guarded range with what the case expects. A case gives the call's arguments and the
// half-open range of offsets that should change, so a byte too many fails just as a byte too few
// does. The guard has to be laid after power-on and before the fill.
constexpr Surface kSurface = 0x5000;
// No case fills with this value, so a stray store cannot pass for an untouched byte.
constexpr uint8_t kGuard = 0xEE;
// Guarded: the segment before the surface's last 4 KiB, its whole 64 KiB segment, and the next 4 KiB.
constexpr uint32_t kGuardFirst = LinearAddress(kSurface, 0) - 0x1000;
constexpr uint32_t kGuardEnd = LinearAddress(kSurface, 0) + 0x10000 + 0x1000;

struct FillCase {
  const char* name;
  uint16_t start;
  uint16_t count;
  uint8_t value;
  uint32_t first_filled;  // offsets first_filled .. end_filled - 1 take the value
  uint32_t end_filled;
};

void PrintTo(const FillCase& test, std::ostream* os) { *os << test.name; }

class FillRunTest : public testing::TestWithParam<FillCase> {};

TEST_P(FillRunTest, FillsExactlyItsRun) {
  const FillCase& test = GetParam();
  PowerOnForTest();
  std::memset(&g_core.memory[kGuardFirst], kGuard, kGuardEnd - kGuardFirst);

  FillRun(test.start, test.count, kSurface, test.value);

  const uint32_t base = LinearAddress(kSurface, 0);
  for (uint32_t address = kGuardFirst; address < kGuardEnd; ++address) {
    const bool filled = address >= base + test.first_filled && address < base + test.end_filled;
    ASSERT_EQ(g_core.memory[address], filled ? test.value : kGuard)
        << "linear " << std::hex << address << " (offset " << std::dec << static_cast<int64_t>(address - base) << ")";
  }
}

// The count is in 4-byte stores: 3 from offset 101 end at 101 + 12 = 113, and 10880 from 8000 end
// at 51520 = 161 * 320. 1000 from 63000 would reach 67000, but the fill stops at 64000.
INSTANTIATE_TEST_SUITE_P(Runs, FillRunTest,
                         testing::Values(FillCase{"CountZeroWritesNothing", 8000, 0, 0, 0, 0},
                                         FillCase{"BandClearIsRows25To160", 8000, 10880, 0, 25 * 320, 161 * 320},
                                         FillCase{"ValueFillsAllFourBytesFromAnOddStart", 101, 3, 0x5A, 101, 113},
                                         FillCase{"WholeSurface", 0, 16000, 0x11, 0, 64000},
                                         FillCase{"RunPastTheEndStopsAtTheSurface", 63000, 1000, 0xAB, 63000, 64000},
                                         FillCase{"LongestCountStopsAtTheSurface", 0, 0xFFFF, 0x22, 0, 64000}),
                         [](const testing::TestParamInfo<FillCase>& info) { return std::string(info.param.name); });

}  // namespace
