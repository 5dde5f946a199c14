// Calls outside the routines' contracts: whatever they do to the surface, no byte outside
// its 64000 bytes may change, and the part inside is what the routines' comments promise.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "draw/draw.h"
#include "tests/draw/text_reference.h"
#include "tests/support/surface_bytes.h"
#include "tests/support/test_machine.h"

namespace {

// Calls the drawing routines with coordinates, counts and positions that leave the surface, and
// compares all of memory around it. The fixture fills the neighbouring segments and the tail of
// the surface's own segment with a guard byte. Each test hands Check a table of cases; Check
// writes noise to the surface, makes the call, applies the case's expected effect to a host copy
// of the noise, and compares both the surface and the guards.
constexpr Surface kSurface = 0x3000;
constexpr Surface kSegmentBefore = 0x2000;  // the 64 KiB below the surface
constexpr Surface kSegmentAfter = 0x4000;   // the 64 KiB above its segment
constexpr Surface kGlyphSegment = 0x6000;
// Differs from kInk, so a stray store of ink shows in a guarded range.
constexpr uint8_t kGuard = 0x5A;
constexpr uint8_t kInk = 0xC3;

struct GuardedRange {
  Surface segment;
  uint32_t first, end;  // offsets, end exclusive
};
// Offsets are 16 bits wide, so a store past the surface lands in the 1536 bytes from 64000 to
// 65535 of its own segment; the neighbours catch a store that leaves the segment.
constexpr GuardedRange kGuards[] = {
    {kSegmentBefore, 0, 0x10000},
    {kSurface, kSurfaceBytes, 0x10000},  // the rest of the surface's own segment
    {kSegmentAfter, 0, 0x10000},
};

struct Case {
  std::string name;
  std::function<void()> call;
  std::function<void(std::vector<uint8_t>&)> expected_effect;  // on the surface's 64000 bytes
};

void NoEffect(std::vector<uint8_t>&) {}

// The closure runs after Fill has returned, so it captures its arguments by value.
std::function<void(std::vector<uint8_t>&)> Fill(int first, int end, uint8_t value) {
  return [=](std::vector<uint8_t>& b) {
    for (int i = first; i < end; ++i) b[i] = value;
  };
}

// Works in place and upwards, so from the second row on, the byte above is already smoothed. The
// sum is cut to eight bits before the shift: four bytes of 100 give 400 mod 256 = 144, then 36.
// The range must stay within 320 to 63680, or the neighbours fall outside the vector.
std::function<void(std::vector<uint8_t>&)> SmoothOver(int first, int end) {
  return [=](std::vector<uint8_t>& b) {
    for (int p = first; p < end; ++p) {
      b[p] = static_cast<uint8_t>(static_cast<uint8_t>(b[p] + b[p + 1] + b[p - 320] + b[p + 320]) >> 2);
    }
  };
}

class OutOfContractTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PowerOnForTest();
    for (const GuardedRange& g : kGuards) {
      for (uint32_t i = g.first; i < g.end; ++i) PokeByte(g.segment, static_cast<uint16_t>(i), kGuard);
    }
    for (int i = 0; i < 4096; ++i) PokeByte(kGlyphSegment, static_cast<uint16_t>(i), 0xFF);  // all ink
    FontSegment = kGlyphSegment;
    FontOffset = 0;
  }

  void ExpectGuardsIntact() {
    for (const GuardedRange& g : kGuards) {
      // The index is 32 bits wide because the exclusive end 10000h does not fit in 16.
      for (uint32_t i = g.first; i < g.end; ++i) {
        if (PeekByte(g.segment, static_cast<uint16_t>(i)) != kGuard) {
          ADD_FAILURE() << "guard byte " << std::hex << g.segment << ":" << i << " changed";
          return;
        }
      }
    }
  }

  // The surface is written afresh for each case but the guards only in SetUp, so a damaged guard
  // also fails the cases after it; the first one reported is the culprit.
  void Check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const std::vector<uint8_t> before = NoiseBytes(31);
      WriteSurface(kSurface, before);
      c.call();
      std::vector<uint8_t> expected = before;
      c.expected_effect(expected);
      EXPECT_EQ(ReadSurface(kSurface), expected);
      ExpectGuardsIntact();
    }
  }
};

// Each offset, y * 320 + x taken mod 65536, falls in the tail from 64000 on: (0, -1) gives -320,
// which is 65216.
TEST_F(OutOfContractTest, PutPixelBeyondTheSurfaceStoresNothing) {
  Check({
      {"(0, 200): offset 64000", [] { PutPixel(0, 200, kInk, kSurface); }, NoEffect},
      {"(320, 199): one past the last pixel", [] { PutPixel(320, 199, kInk, kSurface); }, NoEffect},
      {"(-1, 0): offset FFFFh", [] { PutPixel(-1, 0, kInk, kSurface); }, NoEffect},
      {"(0, -1)", [] { PutPixel(0, -1, kInk, kSurface); }, NoEffect},
      {"(255, 204): offset FFFFh", [] { PutPixel(255, 204, kInk, kSurface); }, NoEffect},
  });
}

// The parity has to come from the count after the cut: 301 to 401 is 100 bytes, but from offset
// 63981 only 19 fit.
TEST_F(OutOfContractTest, HorizontalLineDrawsNothingBackwardsAndIsCutAtTheSurfaceEnd) {
  Check({
      {"x2 < x1", [] { HorizontalLine(20, 10, 5, kInk, kSurface); }, NoEffect},
      {"starts at offset 64000", [] { HorizontalLine(0, 320, 200, kInk, kSurface); }, NoEffect},
      {"starts below offset 0", [] { HorizontalLine(-100, 50, 0, kInk, kSurface); }, NoEffect},
      {"runs 80 bytes past the end", [] { HorizontalLine(300, 400, 199, kInk, kSurface); },
       Fill(Offset(300, 199), kSurfaceBytes, kInk)},
      {"odd count cut to an odd count", [] { HorizontalLine(301, 400, 199, kInk, kSurface); },
       Fill(Offset(301, 199), kSurfaceBytes, kInk)},
      {"even count cut to an odd count", [] { HorizontalLine(301, 401, 199, kInk, kSurface); },
       Fill(Offset(301, 199), kSurfaceBytes, kInk)},
      {"thousands of bytes past the end", [] { HorizontalLine(0, 3000, 195, kInk, kSurface); },
       Fill(Offset(0, 195), kSurfaceBytes, kInk)},
  });
}

// x2 - x1 above 32767 is still a count of x2 - x1 bytes, not a negative one.
TEST_F(OutOfContractTest, HorizontalLineDrawsSpansLongerThan32767Bytes) {
  // Start offsets wrap at 16 bits while the length is x2 - x1. For -20000 in row 70 the start is
  // 22400 - 20000 = 2400; for -32768 in row 102 it is 32640 - 32768 = -128, or FF80h, beyond the
  // surface.
  Check({
      {"-20000 to 20000 in row 70", [] { HorizontalLine(-20000, 20000, 70, kInk, kSurface); },
       Fill(2400, 2400 + 40000, kInk)},
      {"32767 bytes from offset 0", [] { HorizontalLine(0, 32767, 0, kInk, kSurface); }, Fill(0, 32767, kInk)},
      {"32768 bytes from offset 319", [] { HorizontalLine(-1, 32767, 1, kInk, kSurface); },
       Fill(319, 319 + 32768, kInk)},
      {"60000 bytes from offset 2000", [] { HorizontalLine(-30000, 30000, 100, kInk, kSurface); },
       Fill(2000, 62000, kInk)},
      {"the whole surface as one line", [] { HorizontalLine(-32000, 32000, 100, kInk, kSurface); },
       Fill(0, kSurfaceBytes, kInk)},
      {"64000 bytes from offset 1: cut to an odd count", [] { HorizontalLine(-31999, 32001, 100, kInk, kSurface); },
       Fill(1, kSurfaceBytes, kInk)},
      {"64000 bytes from offset 16000: cut at the end", [] { HorizontalLine(-32000, 32000, 150, kInk, kSurface); },
       Fill(16000, kSurfaceBytes, kInk)},
      {"65535 bytes, the longest count", [] { HorizontalLine(-32768, 32767, 0, kInk, kSurface); },
       Fill(32768, kSurfaceBytes, kInk)},
      {"65535 bytes from offset FF80h", [] { HorizontalLine(-32768, 32767, 102, kInk, kSurface); }, NoEffect},
  });
}

// The run is clipped to offsets 320 to 63679, where the bytes above and below both exist. An end
// computed in 16 bits would mislead: 65000 + 1000 wraps to 464, which looks like an end in row 1.
TEST_F(OutOfContractTest, SmoothRunKeepsToTheBytesWhoseNeighboursLieInTheSurface) {
  Check({
      {"count 0", [] { SmoothRun(320, 0, kSurface); }, NoEffect},
      {"count 0 at offset 0", [] { SmoothRun(0, 0, kSurface); }, NoEffect},
      {"start in row 0", [] { SmoothRun(0, 640, kSurface); }, SmoothOver(320, 640)},
      {"start 319, count 1", [] { SmoothRun(319, 1, kSurface); }, NoEffect},
      {"end past 63680", [] { SmoothRun(63000, 1000, kSurface); }, SmoothOver(63000, 63680)},
      {"last row alone", [] { SmoothRun(63680, 320, kSurface); }, NoEffect},
      {"start beyond the surface", [] { SmoothRun(65000, 100, kSurface); }, NoEffect},
      {"start + count wraps at 16 bits", [] { SmoothRun(65000, 1000, kSurface); }, NoEffect},
      {"the whole segment", [] { SmoothRun(0, 65535, kSurface); }, SmoothOver(320, 63680)},
  });
}

TEST_F(OutOfContractTest, WholeSurfaceRoutinesStopAtByte64000) {
  Check({
      {"ClearSurface", [] { ClearSurface(kSurface, kInk); }, Fill(0, kSurfaceBytes, kInk)},
      {"CopySurface into it",
       [] {
         WriteSurface(0x7000, std::vector<uint8_t>(kSurfaceBytes, kInk));
         // Gives the source's tail a value other than the guard, so a copy longer than 64000 bytes
         // would show.
         for (int i = kSurfaceBytes; i < 0x10000; ++i) PokeByte(0x7000, static_cast<uint16_t>(i), 0x99);
         CopySurface(0x7000, kSurface);
       },
       Fill(0, kSurfaceBytes, kInk)},
  });
}

TEST_F(OutOfContractTest, DrawTextRunningPastTheEndDropsThePixelsOutsideTheSurface) {
  const std::vector<uint8_t> glyphs(4096, 0xFF);
  // Builds the call and its reference from the same arguments, so the two cannot drift apart. The
  // host glyphs must match the all-ink font that SetUp puts in memory.
  const auto text_case = [&](const std::string& name, int16_t x, int16_t y, uint8_t scale) {
    return Case{name,
                [=] { DrawText(x, y, kInk, scale, scale, Text(reinterpret_cast<const uint8_t*>("AB"), 2), kSurface); },
                [=](std::vector<uint8_t>& b) {
                  DrawTextReference(b, glyphs.data(), x, y, kInk, scale, scale, {'A', 'B'});
                }};
  };
  Check({
      // Rows 151 to 230: rows 200 to 204 fall beyond offset 64000; from row 205 on the 16-bit
      // offsets wrap round to the top of the surface.
      text_case("scale 5 from row 151", 200, 150, 5),
      text_case("scale 5 over the last pixel", 280, 190, 5),
      text_case("scale 5 above row 0", 100, -30, 5),
      text_case("scale 1 into the segment's tail", 300, 195, 1),
  });
}

}  // namespace
