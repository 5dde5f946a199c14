// Two-dimensional bump mapping with a city-block fall-off around one moving light.
#include "intro/bump_renderer.h"

#include "intro/intro.h"
#include "intro/intro_costs.h"

int16_t LightPathX[kLightPathLength];
int16_t LightPathY[kLightPathLength];
int16_t LightX;
int16_t LightY;
uint16_t PathIndex;
uint16_t FrameCounter;

namespace {

constexpr uint16_t kLastPathEntry = 173;
constexpr uint16_t kLapStartEntry = 30;  // after the first lap the light runs 30..173
constexpr int16_t kWindow = 129;         // pixels farther than this from the light stay dark
constexpr int16_t kFirstLitRow = 25;
constexpr int16_t kLastLitRow = 160;
constexpr uint8_t kBrightest = 127;
constexpr uint16_t kSurfaceBytes = 64000;

// y * 64 + y * 256, for the band's rows, which are never negative.
inline int32_t RowOffset(int16_t y) { return (static_cast<int32_t>(y) << 6) + (static_cast<int32_t>(y) << 8); }

// A HeightMap read of the pixel loop: this routine exists to carry its own cost.
inline uint8_t Height(uint16_t offset) {
  PC_ROUTINE_COST(PeekByte, kHeightRead);
  return PeekByte(HeightMap, offset);
}

// |difference| cut to its low 8 bits, then capped at 127.
constexpr uint8_t DeviationOf(int16_t difference) {
  const int16_t magnitude = difference < 0 ? static_cast<int16_t>(-difference) : difference;
  const uint8_t low = static_cast<uint8_t>(magnitude);
  return low > kBrightest ? kBrightest : low;
}

// Every difference a lit pixel can meet: dx or dy within the window, minus a height
// difference of two bytes.
constexpr int16_t kLargestDifference = kWindow + 255;

// DeviationOf for each of them, worked out by the compiler: a frame looks deviations up.
struct DeviationTable {
  uint8_t of[2 * kLargestDifference + 1];
  constexpr DeviationTable() : of() {
    for (int16_t d = -kLargestDifference; d <= kLargestDifference; ++d) of[d + kLargestDifference] = DeviationOf(d);
  }
};
constexpr DeviationTable kDeviations;

}  // namespace

// Sine and cosine are evaluated here only; frames use the tables.
void BuildLightPath() {
  PC_ROUTINE_COST(Sine, kLightPathSine);
  PC_ROUTINE_COST(Cosine, kLightPathCosine);
  PC_ROUTINE_COST(RoundHalfAway, kLightPathRound);
  for (int i = 0; i <= kLastPathEntry; ++i) {
    LightPathY[i] = static_cast<int16_t>(RoundHalfAway(100 + 66 * Sine(i / 13.0)));
    LightPathX[i] = static_cast<int16_t>(RoundHalfAway(160 + 66 * Cosine(i / 23.0)));
  }
}

void RenderBumpFrame() {
  PC_ROUTINE_COST(PokeByte, kLitPixelStore);
  ++FrameCounter;
  if (PathIndex >= kLastPathEntry) {
    PathIndex = kLapStartEntry;
  } else {
    ++PathIndex;
  }
  LightX = LightPathX[PathIndex];
  LightY = LightPathY[PathIndex];
  // Rows more than 129 rows from the light are not visited.
  const int16_t first_row = LightY - kWindow > kFirstLitRow ? static_cast<int16_t>(LightY - kWindow) : kFirstLitRow;
  const int16_t last_row = LightY + kWindow < kLastLitRow ? static_cast<int16_t>(LightY + kWindow) : kLastLitRow;
  for (int16_t x = 1; x <= 319; ++x) {
    const int16_t dx = static_cast<int16_t>(x - LightX);
    if (dx < -kWindow || dx > kWindow) continue;  // the whole column is outside the window
    // a = DeviationOf(dx - nx) is looked up from the column's dx by H[o - 1] - H[o + 1], and
    // b = DeviationOf(dy - ny) from the row's dy by H[o] - H[o + 320]. The first row's dy lies
    // in -129..129 for every light on the path (and inside the table for any LightY from -360 up).
    const uint8_t* const deviation_of_dx = &kDeviations.of[dx + kLargestDifference];
    const uint8_t* deviation_of_dy = &kDeviations.of[first_row - LightY + kLargestDifference];
    // o = y * 320 + x, stepped by a row. Rows 25..160 keep o - 1 and o + 320 inside 0..65535,
    // so the offsets need no 16-bit wrap, which lets the DOS build address the four
    // neighbours from one register.
    const int32_t last_offset = RowOffset(last_row) + x;
    for (int32_t o = RowOffset(first_row) + x; o <= last_offset; o += 320, ++deviation_of_dy) {
      const uint8_t a = deviation_of_dx[Height(static_cast<uint16_t>(o - 1)) - Height(static_cast<uint16_t>(o + 1))];
      const uint8_t b = deviation_of_dy[Height(static_cast<uint16_t>(o)) - Height(static_cast<uint16_t>(o + 320))];
      const uint8_t v = static_cast<uint8_t>((kBrightest - a) + (kBrightest - b));
      // PutPixel(x, y, v, FrameBuffer), whose offset is o and always inside the surface.
      if (v > 128) PokeByte(FrameBuffer, static_cast<uint16_t>(o), v);
    }
  }
}

// Stores that would reach past the surface's end are dropped, whole words at a time. Its call
// also carries RenderBumpFrame's work outside the pixels, once a frame.
void FillRun(uint16_t start, uint16_t count, Surface surface, uint8_t value) {
  PC_ROUTINE_COST(FillDwords, kFillRunFill);
  if (start >= kSurfaceBytes) return;
  const uint16_t words_inside = static_cast<uint16_t>((kSurfaceBytes - start) / 4);
  if (count > words_inside) count = words_inside;
  FillDwords(surface, start, value * 0x01010101u, count);
}
