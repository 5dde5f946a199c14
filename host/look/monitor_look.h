// The picture as the VGA monitor showed it, at any size on the host's screen: one pass that
// every host uses (the window, the page, view screenshots and videos), so that they all show
// the same pixels for the same size and look.
//
// `crt`: the tube's 400 lines (a 200-line mode scans each row twice), each drawn by a beam
// whose line grows with the gun's strength, in linear light (the signal decoded at gamma 2.4,
// the result encoded for the host's screen at 2.2); along a line the signal's edges are
// rounded a little, as the monitor's amplifier and spot round them. Each line's light is
// integrated over the screen rows it covers, so lines never beat with the rows; where a line
// gets fewer than 2 rows there is no line structure, only the tube's tone and an area-sampled
// picture.
// `sharp`: every dot a block of the screen's pixels, taken under each pixel's centre, in the
// DAC's own colours.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "pc/model/emulated_pc.h"

enum class Look : uint8_t { kCrt, kSharp };

// "crt" or "sharp".
const char* LookName(Look look);
// The look a word names; false for any other word.
bool LookFromName(std::string_view name, Look& look);

// Where the three 8-bit colours go in a 32-bit output pixel; every other bit is `opaque`.
struct PixelFormat32 {
  int red_shift;
  int green_shift;
  int blue_shift;
  uint32_t opaque;
};
constexpr PixelFormat32 kArgb8888 = {16, 8, 0, 0xFF000000u};
// The bytes R, G, B, A in memory on a little-endian host: a canvas's ImageData.
constexpr PixelFormat32 kRgbaBytes = {0, 8, 16, 0xFF000000u};

// How many screen rows each of the tube's 400 lines gets below which the look draws no line
// structure, and from which it draws the full one (a lighter one between).
constexpr double kLineStructureFromRows = 2.0;
constexpr double kFullLineStructureRows = 3.0;

struct MonitorTables;

// Draws frames into a picture of width x height pixels (the whole area is picture: callers
// place it, at 4:3, in their window or image). Keeps its tables between frames: a new size
// or look rebuilds them; each frame makes its rows' signal along the screen's columns.
class MonitorPicture {
 public:
  MonitorPicture();
  ~MonitorPicture();
  MonitorPicture(const MonitorPicture&) = delete;
  MonitorPicture& operator=(const MonitorPicture&) = delete;

  // Makes the tables for this frame at this look and size. `frame` must stay unchanged until
  // the rows are drawn; width and height from 1 to 8192.
  void Prepare(const Frame& frame, Look look, int width, int height, const PixelFormat32& format);
  // Writes rows [first_row, end_row) of the prepared picture; `out` is row 0, `pitch` bytes a
  // row. Several threads may draw disjoint rows of one prepared picture at once.
  void DrawRows(int first_row, int end_row, uint8_t* out, int pitch) const;
  // Prepare, then every row.
  void Draw(const Frame& frame, Look look, int width, int height, const PixelFormat32& format, uint8_t* out, int pitch);

 private:
  std::unique_ptr<MonitorTables> tables_;
};
