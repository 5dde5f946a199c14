// Surface primitives: mode switch, pixel, clear, copy, smoothing and horizontal line.
//
// Callers keep their arguments inside each routine's contract. Calls outside it are
// clipped to the surface so that nothing outside its 64000 bytes is ever touched.
#include "draw/draw.h"
#include "draw/draw_costs.h"

namespace {

constexpr uint16_t kSurfaceBytes = 64000;
constexpr uint16_t kRowBytes = 320;

// y * 320 as y * 64 + y * 256, in 16-bit arithmetic.
inline uint16_t RowOffset(int16_t y) {
  const uint16_t row = static_cast<uint16_t>(y);
  return static_cast<uint16_t>((row << 6) + (row << 8));
}

}  // namespace

void SetVideoMode(uint8_t mode) { BiosSetVideoMode(mode); }

// A pixel whose offset falls at 64000 or above is not stored.
void PutPixel(int16_t x, int16_t y, uint8_t color, Surface surface) {
  PC_ROUTINE_COST(PokeByte, kPutPixelStore);
  const uint16_t offset = static_cast<uint16_t>(RowOffset(y) + static_cast<uint16_t>(x));
  if (offset >= kSurfaceBytes) return;
  PokeByte(surface, offset, color);
}

void ClearSurface(Surface surface, uint8_t color) {
  PC_ROUTINE_COST(FillDwords, kClearSurfaceFill);
  FillDwords(surface, 0, color * 0x01010101u, kSurfaceBytes / 4);
}

void CopySurface(Surface source, Surface destination) {
  PC_ROUTINE_COST(CopyDwords, kCopySurfaceCopy);
  CopyDwords(source, 0, destination, 0, kSurfaceBytes / 4);
}

// In place and in increasing order: the byte above already holds its new value when it lies
// in the run. The sum wraps at 8 bits. The run is clipped to the offsets whose four inputs
// all lie in the surface (320 .. 63679); a count of 0 changes nothing.
void SmoothRun(uint16_t start, uint16_t count, Surface surface) {
  PC_ROUTINE_COST(PeekByte, kSmoothRunRead);
  PC_ROUTINE_COST(PokeByte, kSmoothRunStore);
  uint32_t first = start;
  uint32_t last = static_cast<uint32_t>(start) + count;  // one past the end
  if (first < kRowBytes) first = kRowBytes;
  if (last > kSurfaceBytes - kRowBytes) last = kSurfaceBytes - kRowBytes;
  for (uint32_t p = first; p < last; ++p) {
    const uint16_t at = static_cast<uint16_t>(p);
    uint8_t sum = PeekByte(surface, at);
    sum = static_cast<uint8_t>(sum + PeekByte(surface, static_cast<uint16_t>(at + 1)));
    sum = static_cast<uint8_t>(sum + PeekByte(surface, static_cast<uint16_t>(at - kRowBytes)));
    sum = static_cast<uint8_t>(sum + PeekByte(surface, static_cast<uint16_t>(at + kRowBytes)));
    PokeByte(surface, at, static_cast<uint8_t>(sum >> 2));
  }
}

// Pixels x1 <= x < x2 of row y, one byte first when the count is odd, then two pixels per
// 16-bit store. The count x2 - x1 is unsigned: a line from x1 = -20000 to x2 = 20000 is 40000
// bytes long. x2 <= x1 draws nothing, a line starting beyond the surface's last byte draws
// nothing, and a line running past the surface's end is cut there.
void HorizontalLine(int16_t x1, int16_t x2, int16_t y, uint8_t color, Surface surface) {
  PC_ROUTINE_COST(PokeByte, kHorizontalLineByte);
  PC_ROUTINE_COST(PokeWord, kHorizontalLineWord);
  if (x2 <= x1) return;
  uint16_t offset = static_cast<uint16_t>(RowOffset(y) + static_cast<uint16_t>(x1));
  if (offset >= kSurfaceBytes) return;
  uint16_t count = static_cast<uint16_t>(static_cast<uint16_t>(x2) - static_cast<uint16_t>(x1));
  const uint16_t room = static_cast<uint16_t>(kSurfaceBytes - offset);
  if (count > room) count = room;
  if (count & 1) {
    PokeByte(surface, offset, color);
    ++offset;
  }
  const uint16_t pair = static_cast<uint16_t>(color << 8 | color);
  for (uint16_t pairs = static_cast<uint16_t>(count >> 1); pairs != 0; --pairs) {
    PokeWord(surface, offset, pair);
    offset = static_cast<uint16_t>(offset + 2);
  }
}
