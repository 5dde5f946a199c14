// The VGA adapter model: registers, DAC, display timing and the indexed picture.
#include "pc/model/vga.h"

#include <cstring>

#include "pc/model/clock.h"
#include "pc/model/memory.h"

namespace {

constexpr uint8_t kStatusDisplayDisabled = 0x01;
constexpr uint8_t kStatusVerticalRetrace = 0x08;
constexpr uint8_t kAttributeModeControl = 0x10;
constexpr uint8_t kAttributeBlinkEnable = 0x08;
constexpr uint8_t kCrtcCursorStart = 0x0A;
constexpr uint8_t kCrtcCursorEnd = 0x0B;
constexpr uint8_t kCrtcCursorHigh = 0x0E;
constexpr uint8_t kCrtcCursorLow = 0x0F;
constexpr uint8_t kCursorDisabled = 0x20;
constexpr uint32_t kBlinkHalfPeriodRefreshes = 16;
constexpr uint32_t kCursorHalfPeriodRefreshes = 8;

// The text mode's 16 colours in the DAC: entries 00 01 02 03 04 05 14h 07 38h..3Fh.
constexpr uint8_t kTextAttributePalette[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                               0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

// Blanked dots and lines count too: 449 * 800 = 359200 dots for mode 13h, 449 * 900 = 404100 for
// text.
constexpr uint64_t FrameDotsOf(const VgaTiming& timing) {
  return static_cast<uint64_t>(kVerticalTotalLines) * timing.horizontal_total_dots;
}
uint64_t FrameDots(const VgaState& vga) { return FrameDotsOf(CurrentTiming(vga)); }

// Dot clocks of a mode whose clock runs at `khz` since the epoch, at `now_ns`.
inline uint64_t DotsSinceEpochAt(const VgaState& vga, uint64_t now_ns, uint64_t khz) {
  // Rounds down, so a dot counts once it is complete. The subtraction is unsigned: `now_ns` must
  // not lie before the epoch.
  return (now_ns - vga.epoch_ns) * khz / 1000000;
}

// Emulated time at which `dots` dot clocks of the current mode have passed since the epoch.
uint64_t DotsToNs(const VgaState& vga, uint64_t dots) {
  const uint64_t khz = CurrentTiming(vga).dot_clock_khz;
  return vga.epoch_ns + (dots * 1000000 + khz - 1) / khz;
}

uint64_t DotsSinceEpoch(const VgaState& vga, uint64_t now_ns) {
  return DotsSinceEpochAt(vga, now_ns, CurrentTiming(vga).dot_clock_khz);
}

void ScheduleRefresh(VgaState& vga, ClockState& clock) {
  const uint64_t refresh_dots = vga.frames_since_epoch * FrameDots(vga) +
                                static_cast<uint64_t>(kActiveLines) * CurrentTiming(vga).horizontal_total_dots;
  vga.next_refresh_ns = DotsToNs(vga, refresh_dots);
  ClockSchedule(clock, EventSource::kRefresh, vga.next_refresh_ns);
}

// The status at `now_ns` in a mode of the given timing: every division by a constant, which
// the compiler turns into multiplications (the wait for the retrace reads this in a loop).
template <const VgaTiming& kTiming>
uint8_t StatusAt(const VgaState& vga, uint64_t now_ns) {
  constexpr uint64_t kFrameDots = FrameDotsOf(kTiming);
  const uint64_t dots = DotsSinceEpochAt(vga, now_ns, kTiming.dot_clock_khz);
  // The position within the frame. At dot 330000 of mode 13h, line is 412 and column 400: past the
  // active lines and inside the retrace, so both status bits are set (09h).
  const uint32_t dot = static_cast<uint32_t>(dots % kFrameDots);
  const uint32_t line = dot / kTiming.horizontal_total_dots;
  const uint32_t column = dot % kTiming.horizontal_total_dots;
  uint8_t status = 0;
  if (line >= kActiveLines || column >= kTiming.horizontal_display_dots) status |= kStatusDisplayDisabled;
  if (line >= kRetraceStartLine && line < kRetraceEndLine) status |= kStatusVerticalRetrace;
  return status;
}

// Reading the status has a side effect: the next write to 3C0h is taken as an index again,
// whatever came before. The branch picks the instance whose timing matches the mode.
uint8_t InputStatus1(VgaState& vga, uint64_t now_ns) {
  vga.attribute_flip_flop_data = false;
  return vga.mode == VideoMode::kGraphics320x200 ? StatusAt<kTiming320x200>(vga, now_ns)
                                                 : StatusAt<kTiming80x25>(vga, now_ns);
}

// Hands out one component per read and moves to the next entry after blue. The index is 8 bits
// wide, so entry 255 is followed by entry 0. Read and write positions are kept apart, so reading
// does not disturb a colour half written.
uint8_t ReadDacData(VgaState& vga) {
  const DacEntry& entry = vga.dac[vga.dac_read_index];
  const uint8_t components[3] = {entry.red, entry.green, entry.blue};
  const uint8_t value = components[vga.dac_read_component];
  vga.dac_last_was_write = false;
  if (++vga.dac_read_component == 3) {
    vga.dac_read_component = 0;
    ++vga.dac_read_index;
  }
  return value;
}

// Collects the components in `dac_pending` and changes the entry at the third write, so no entry
// holds a mix of old and new components. The write index then advances, wrapping from 255 to 0.
void WriteDacData(VgaState& vga, uint8_t value) {
  vga.dac_pending[vga.dac_write_component] = value & 0x3F;
  vga.dac_last_was_write = true;
  if (++vga.dac_write_component == 3) {
    vga.dac[vga.dac_write_index] = {vga.dac_pending[0], vga.dac_pending[1], vga.dac_pending[2]};
    vga.dac_write_component = 0;
    ++vga.dac_write_index;
  }
}

// Mode 13h: lines first..last-1; each row of pixels is taken at the first of its two lines.
void RenderGraphicsLines(const VgaState& vga, const uint8_t* memory, Frame& frame, uint32_t first, uint32_t last) {
  const uint8_t* video = &memory[kGraphicsMemoryStart];
  const uint8_t mask = vga.pel_mask;
  const uint32_t first_row = (first + 1) / 2;
  const uint32_t end_row = (last + 1) / 2;  // the first row not started before line `last`
  // A run of one odd line, such as first 1 and last 2, begins no row.
  if (end_row <= first_row) return;
  // The rows lie one after another in memory and in the frame: one block move.
  const uint8_t* source = video + first_row * 320;
  uint8_t* target = &frame.pixels[first_row * 320];
  const uint32_t bytes = (end_row - first_row) * 320;
  // The frame holds colour indices, not colours, so the mask applies to the index before the DAC
  // lookup. FFh changes nothing and allows the plain copy.
  if (mask == 0xFF) {
    std::memcpy(target, source, bytes);
  } else {
    for (uint32_t i = 0; i < bytes; ++i) target[i] = source[i] & mask;
  }
}

// For each glyph row byte, the 8 dots in memory order: FFh where the bit is ink (bit 7 leftmost).
struct GlyphRowMasks {
  uint64_t masks[256];
};

constexpr GlyphRowMasks MakeGlyphRowMasks() {
  GlyphRowMasks table{};
  for (int bits = 0; bits < 256; ++bits) {
    for (int column = 0; column < 8; ++column) {
      // The leftmost dot goes to the lowest byte, which a little-endian store puts at the lowest
      // address. For 81h the mask is FF000000000000FFh: first and last dot ink.
      if (bits & (0x80 >> column)) table.masks[bits] |= uint64_t{0xFF} << (8 * column);
    }
  }
  return table;
}

constexpr GlyphRowMasks kGlyphRowMasks = MakeGlyphRowMasks();
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "dots are stored low byte first");

// Mode 03h: lines first..last-1, each the glyph row it shows of its 80 cells.
void RenderTextLines(const VgaState& vga, const uint8_t* memory, Frame& frame, uint32_t first, uint32_t last) {
  const bool blink_enabled = (vga.attribute[kAttributeModeControl] & kAttributeBlinkEnable) != 0;
  // Both phases follow the refresh count: blinking text shows for refreshes 0-15 and hides for
  // 16-31, while the cursor shows for 0-7 and hides for 8-15.
  const bool blink_on = (vga.refresh_count / kBlinkHalfPeriodRefreshes) % 2 == 0;
  const bool cursor_on = (vga.refresh_count / kCursorHalfPeriodRefreshes) % 2 == 0;
  // Counted in cells, not bytes, from the start of text memory. The screen has cells 0..1999, so a
  // larger address shows no cursor.
  const uint16_t cursor_address = static_cast<uint16_t>(vga.crtc[kCrtcCursorHigh] << 8 | vga.crtc[kCrtcCursorLow]);
  const uint8_t cursor_start = vga.crtc[kCrtcCursorStart] & 0x1F;
  const uint8_t cursor_end = vga.crtc[kCrtcCursorEnd] & 0x1F;
  const bool cursor_enabled = (vga.crtc[kCrtcCursorStart] & kCursorDisabled) == 0;
  const uint8_t* text = &memory[kTextMemoryStart];
  // Cell row by cell row, each cell decoded once for the lines of it that are due.
  for (uint32_t top = first / 16 * 16; top < last; top += 16) {
    const uint32_t from = first > top ? first : top;
    const uint32_t to = last < top + 16 ? last : top + 16;
    for (uint32_t cell = top / 16 * 80; cell < top / 16 * 80 + 80; ++cell) {
      const uint8_t code = text[cell * 2];
      const uint8_t attribute = text[cell * 2 + 1];
      uint8_t foreground = attribute & 0x0F;
      // With blinking enabled, bit 7 is the blink flag and only eight backgrounds remain.
      // Attribute 9Eh then gives background 1, blinking; with blinking disabled it gives
      // background 9, steady.
      uint8_t background = blink_enabled ? (attribute >> 4) & 0x07 : attribute >> 4;
      if (blink_enabled && (attribute & 0x80) && !blink_on) foreground = background;
      // The attribute register turns the 4-bit colour into a DAC index of 6 bits. After a text
      // mode set, colour 6 becomes index 14h.
      const uint8_t ink = vga.attribute[foreground & 0x0F] & 0x3F & vga.pel_mask;
      const uint8_t paper = vga.attribute[background & 0x0F] & 0x3F & vga.pel_mask;
      // The multiplication repeats the index in all eight bytes, so that a whole glyph row is
      // mixed with one mask.
      const uint64_t ink_bytes = ink * 0x0101010101010101ULL;
      const uint64_t paper_bytes = paper * 0x0101010101010101ULL;
      const bool line_graphics = code >= 0xC0 && code <= 0xDF;
      const bool cursor_here = cursor_enabled && cursor_on && cell == cursor_address;
      for (uint32_t line = from; line < to; ++line) {
        const uint32_t row = line - top;
        const uint8_t bits = vga.text_font[code * 16 + row];
        const bool cursor_row = cursor_here && row >= cursor_start && row <= cursor_end;
        uint8_t* out = &frame.pixels[line * 720 + (cell % 80) * 9];
        const uint64_t ink_mask = cursor_row ? ~uint64_t{0} : kGlyphRowMasks.masks[bits];
        const uint64_t dots = (paper_bytes & ~ink_mask) | (ink_bytes & ink_mask);
        std::memcpy(out, &dots, 8);
        // Cells are 9 dots wide but glyphs 8. The ninth dot repeats the eighth for codes C0h-DFh,
        // so horizontal lines join between cells; elsewhere it is paper, except under the cursor.
        out[8] = cursor_row || (line_graphics && (bits & 0x01)) ? ink : paper;
      }
    }
  }
}

void RenderLines(const VgaState& vga, const uint8_t* memory, Frame& frame, uint32_t first, uint32_t last) {
  if (vga.mode == VideoMode::kGraphics320x200) {
    RenderGraphicsLines(vga, memory, frame, first, last);
  } else {
    RenderTextLines(vga, memory, frame, first, last);
  }
}

uint64_t FrameStartDots(const VgaState& vga) { return vga.frames_since_epoch * FrameDots(vga); }

uint64_t LineStartNs(const VgaState& vga, uint32_t line) {
  return DotsToNs(vga, FrameStartDots(vga) + static_cast<uint64_t>(line) * CurrentTiming(vga).horizontal_total_dots);
}

void ShapeFrame(const VgaState& vga, Frame& frame) {
  const bool graphics = vga.mode == VideoMode::kGraphics320x200;
  frame.mode = static_cast<uint8_t>(vga.mode);
  frame.width = graphics ? 320 : 720;
  frame.height = graphics ? 200 : 400;
}

void CopyDac(const VgaState& vga, Frame& frame) {
  for (int i = 0; i < 256; ++i) {
    frame.dac[i * 3] = vga.dac[i].red;
    frame.dac[i * 3 + 1] = vga.dac[i].green;
    frame.dac[i * 3 + 2] = vga.dac[i].blue;
  }
}

void StartFrame(VgaState& vga) {
  ShapeFrame(vga, vga.frames[vga.building]);
  vga.lines_built = 0;
  vga.next_line_ns = LineStartNs(vga, 0);
  vga.lines_predate_store = false;
}

// Extends the finished lines to `last` (exclusive). Finished lines are not drawn again, which is
// what keeps later stores from showing in them.
void BuildLines(VgaState& vga, const uint8_t* memory, uint32_t last) {
  if (last <= vga.lines_built) return;
  RenderLines(vga, memory, vga.frames[vga.building], vga.lines_built, last);
  vga.lines_built = last;
  vga.next_line_ns = last < kActiveLines ? LineStartNs(vga, last) : UINT64_MAX;
}

void TextColour(int index, DacEntry& entry) {
  // Index bits rgbRGB: the high bit of each pair adds 2Ah, the low bit 15h.
  const auto component = [index](int high_bit, int low_bit) {
    return static_cast<uint8_t>(((index >> high_bit) & 1) * 0x2A + ((index >> low_bit) & 1) * 0x15);
  };
  // For index 14h, bits 2 and 4 are set: red gets 2Ah, green 15h and blue 0, which is brown.
  entry = {component(2, 5), component(1, 4), component(0, 3)};
}

// The lines that the beam has begun by `time_ns`.
void BuildLinesUpTo(VgaState& vga, const uint8_t* memory, uint64_t time_ns) {
  const uint64_t start = FrameStartDots(vga);
  const uint64_t dots = DotsSinceEpoch(vga, time_ns);
  if (dots < start) return;
  const uint64_t started = (dots - start) / CurrentTiming(vga).horizontal_total_dots + 1;
  BuildLines(vga, memory, static_cast<uint32_t>(started < kActiveLines ? started : kActiveLines));
}

}  // namespace

const VgaTiming& CurrentTiming(const VgaState& vga) {
  return vga.mode == VideoMode::kGraphics320x200 ? kTiming320x200 : kTiming80x25;
}

uint64_t FramePeriodNs(const VgaState& vga) { return FrameDots(vga) * 1000000 / CurrentTiming(vga).dot_clock_khz; }

// Text mode fills entries 0-63. Mode 13h fills 16 text colours, 16 greys and 9 * 24 = 216 hues,
// which ends at entry 247. The entries left over stay black.
void DefaultDac(VideoMode mode, DacEntry dac[256]) {
  std::memset(dac, 0, sizeof(DacEntry) * 256);
  if (mode == VideoMode::kText80x25) {
    for (int i = 0; i < 64; ++i) TextColour(i, dac[i]);
    return;
  }
  for (int i = 0; i < 16; ++i) TextColour(kTextAttributePalette[i], dac[i]);
  constexpr uint8_t kGreys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) dac[16 + i] = {kGreys[i], kGreys[i], kGreys[i]};
  // Nine blocks of 24 hues: blue -> magenta -> red -> yellow -> green -> cyan -> blue.
  constexpr uint8_t kRamps[9][5] = {{0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
                                    {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
                                    {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
  int index = 32;
  for (const auto& ramp : kRamps) {
    const uint8_t lo = ramp[0], hi = ramp[4];
    // Each leg leaves out its end value because the next leg starts with it, so no hue appears
    // twice in a row. The first block runs blue with red 0, 16, 31, 47, and the next leg opens
    // with red 63.
    const uint8_t rising[4] = {ramp[0], ramp[1], ramp[2], ramp[3]};
    const uint8_t falling[4] = {ramp[4], ramp[3], ramp[2], ramp[1]};
    for (uint8_t x : rising) dac[index++] = {x, lo, hi};
    for (uint8_t x : falling) dac[index++] = {hi, lo, x};
    for (uint8_t x : rising) dac[index++] = {hi, x, lo};
    for (uint8_t x : falling) dac[index++] = {x, hi, lo};
    for (uint8_t x : rising) dac[index++] = {lo, hi, x};
    for (uint8_t x : falling) dac[index++] = {lo, x, hi};
  }
}

// Sets registers and palette but leaves the epoch, the scheduled refresh and the frame being built
// alone, so VgaRestartFrame must follow. The text font is loaded for text mode only.
void VgaSetMode(VgaState& vga, VideoMode mode, const uint8_t* rom_font_8x16) {
  vga.mode = mode;
  DefaultDac(mode, vga.dac);
  vga.dac_write_index = vga.dac_read_index = 0;
  vga.dac_write_component = vga.dac_read_component = 0;
  vga.pel_mask = 0xFF;
  vga.attribute_flip_flop_data = false;
  std::memset(vga.attribute, 0, sizeof vga.attribute);
  std::memset(vga.crtc, 0, sizeof vga.crtc);
  if (mode == VideoMode::kText80x25) {
    std::memcpy(vga.attribute, kTextAttributePalette, sizeof kTextAttributePalette);
    vga.attribute[kAttributeModeControl] = 0x0C | kAttributeBlinkEnable;
    vga.crtc[kCrtcCursorStart] = 13;
    vga.crtc[kCrtcCursorEnd] = 14;
    std::memcpy(vga.text_font, rom_font_8x16, sizeof vga.text_font);
  } else {
    // An identity mapping: in mode 13h the pixels do not pass through these registers here.
    for (uint8_t i = 0; i < 16; ++i) vga.attribute[i] = i;
    vga.attribute[kAttributeModeControl] = 0x41;
  }
}

// The epoch and frame count must be set before the two calls, which derive their times from them.
// `refresh_count` runs on, so frame numbers continue across mode sets.
void VgaRestartFrame(VgaState& vga, ClockState& clock) {
  vga.epoch_ns = clock.now_ns;
  vga.frames_since_epoch = 0;
  ScheduleRefresh(vga, clock);
  StartFrame(vga);  // the frame under way is abandoned: the new timing starts at line 0 now
}

// Catching up comes first, so that lines already begun are drawn with the old value. An index
// beyond the register array is ignored.
void VgaWriteCrtc(VgaState& vga, const uint8_t* memory, uint64_t now_ns, uint8_t index, uint8_t value) {
  VgaCatchUpTo(vga, memory, now_ns);
  if (index < sizeof vga.crtc) vga.crtc[index] = value;
}

void VgaCatchUpTo(VgaState& vga, const uint8_t* memory, uint64_t time_ns) {
  // One comparison spares the divisions while no new line is due. Once all lines are built,
  // `next_line_ns` is UINT64_MAX and this stays false until the refresh.
  if (time_ns >= vga.next_line_ns) BuildLinesUpTo(vga, memory, time_ns);
}

// Must run before the bytes change, as the lines are drawn from memory at this point. The flag
// lasts until the next frame starts.
void VgaBeforeVideoStore(VgaState& vga, const uint8_t* memory, uint64_t now_ns) {
  VgaCatchUpTo(vga, memory, now_ns);
  if (vga.lines_built > 0) vga.lines_predate_store = true;
}

uint64_t VgaNextLineNs(const VgaState& vga) { return vga.next_line_ns; }

// The frame count must advance before scheduling, or the same refresh would be scheduled again.
// `frame` is bound before the swap, so the reference returned is the finished picture while
// drawing moves to the other buffer.
const Frame& VgaRefresh(VgaState& vga, const uint8_t* memory, ClockState& clock) {
  BuildLines(vga, memory, kActiveLines);
  Frame& frame = vga.frames[vga.building];
  frame.number = vga.refresh_count;
  frame.time_ns = clock.now_ns;
  CopyDac(vga, frame);
  ++vga.refresh_count;
  ++vga.frames_since_epoch;
  ScheduleRefresh(vga, clock);
  vga.building = 1 - vga.building;
  StartFrame(vga);
  return frame;
}

// Draws all 400 lines into the caller's frame and changes no adapter state, so the frame being
// built and its schedule are unaffected.
void VgaRenderPicture(const VgaState& vga, const uint8_t* memory, uint64_t now_ns, Frame& frame) {
  frame.number = vga.refresh_count;
  frame.time_ns = now_ns;
  ShapeFrame(vga, frame);
  RenderLines(vga, memory, frame, 0, kActiveLines);
  CopyDac(vga, frame);
}

// Reads of 3C9h and 3DAh change state: the first advances the DAC position, the second resets the
// attribute flip-flop. A register index out of range gives 0 at 3C1h and FFh at 3D5h.
uint8_t VgaIn(VgaState& vga, uint64_t now_ns, uint16_t port) {
  switch (port) {
    case 0x3C1: return vga.attribute_index < sizeof vga.attribute ? vga.attribute[vga.attribute_index] : 0;
    case 0x3C6: return vga.pel_mask;
    case 0x3C7: return vga.dac_last_was_write ? 0x00 : 0x03;
    case 0x3C8: return vga.dac_write_index;
    case 0x3C9: return ReadDacData(vga);
    case 0x3D4: return vga.crtc_index;
    case 0x3D5: return vga.crtc_index < sizeof vga.crtc ? vga.crtc[vga.crtc_index] : 0xFF;
    case 0x3DA: return InputStatus1(vga, now_ns);
    default: return 0xFF;
  }
}

void VgaOut(VgaState& vga, const uint8_t* memory, uint64_t now_ns, uint16_t port, uint8_t value) {
  // The DAC is taken once a refresh; every other register shapes the lines still to come.
  if (port != 0x3C7 && port != 0x3C8 && port != 0x3C9) VgaCatchUpTo(vga, memory, now_ns);
  switch (port) {
    case 0x3C0:
      // Index and data share this port and alternate: 10h then 08h stores 08h in register 10h. The
      // flip-flop turns even when the index is out of range and the data is dropped, so the
      // sequence stays in step.
      if (!vga.attribute_flip_flop_data) {
        vga.attribute_index = value & 0x1F;
      } else if (vga.attribute_index < sizeof vga.attribute) {
        vga.attribute[vga.attribute_index] = value;
      }
      vga.attribute_flip_flop_data = !vga.attribute_flip_flop_data;
      break;
    case 0x3C6: vga.pel_mask = value; break;
    case 0x3C7:
      vga.dac_read_index = value;
      vga.dac_read_component = 0;
      vga.dac_last_was_write = false;
      break;
    case 0x3C8:
      vga.dac_write_index = value;
      // Restarting at red drops a colour of which only one or two components were written.
      vga.dac_write_component = 0;
      vga.dac_last_was_write = true;
      break;
    case 0x3C9: WriteDacData(vga, value); break;
    case 0x3D4: vga.crtc_index = value; break;
    case 0x3D5:
      if (vga.crtc_index < sizeof vga.crtc) vga.crtc[vga.crtc_index] = value;
      break;
    default: break;
  }
}
