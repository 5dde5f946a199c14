// The VGA adapter: DAC, attribute controller, CRT controller, input status and the display.
//
//   3C0h    attribute controller: index, then data (flip-flop reset by reading 3DAh)
//   3C1h    attribute controller data read
//   3C6h    PEL mask (FFh after a mode set)
//   3C7h    write: DAC read index (restarts at red); read: DAC state (00h reading, 03h writing)
//   3C8h    write: DAC write index (restarts at red); read: the write index
//   3C9h    DAC data, red -> green -> blue, then the index advances; 6 bits kept
//   3D4h/5h CRT controller index / data (cursor shape 0Ah/0Bh, cursor address 0Eh/0Fh)
//   3DAh    input status 1: bit 3 vertical retrace, bit 0 display disabled (blanking)
//
// Both supported modes (03h and 13h) scan 449 lines of 31.778 us: 400 active, vertical
// blank 407-441, vertical retrace 412-413, about 70.086 refreshes a second.
//
// The display builds each of the 400 lines from video memory as it stands when the beam
// reaches the line (mode 13h shows each of its 200 rows twice and takes it at the first of
// the two lines), so a copy that races the beam tears as on the hardware. Lines are built
// lazily, in runs: before video memory or a register that shapes the picture changes, and the
// rest at the end of the displayed lines, where the refresh takes the DAC and hands the
// frame to the host.
#pragma once

#include <cstdint>

#include "pc/model/emulated_pc.h"  // DacEntry, Frame

enum class VideoMode : uint8_t { kText80x25 = 0x03, kGraphics320x200 = 0x13 };

struct VgaTiming {
  uint32_t dot_clock_khz;
  uint32_t horizontal_total_dots;
  uint32_t horizontal_display_dots;
};

constexpr uint32_t kVerticalTotalLines = 449;
constexpr uint32_t kActiveLines = 400;
constexpr uint32_t kRetraceStartLine = 412;
constexpr uint32_t kRetraceEndLine = 414;  // exclusive
constexpr VgaTiming kTiming320x200 = {25175, 800, 640};
constexpr VgaTiming kTiming80x25 = {28322, 900, 720};

struct VgaState {
  VideoMode mode = VideoMode::kText80x25;
  DacEntry dac[256] = {};
  uint8_t dac_write_index = 0;
  uint8_t dac_write_component = 0;
  uint8_t dac_read_index = 0;
  uint8_t dac_read_component = 0;
  uint8_t dac_pending[3] = {};
  bool dac_last_was_write = true;
  uint8_t pel_mask = 0xFF;
  bool attribute_flip_flop_data = false;
  uint8_t attribute_index = 0;
  uint8_t attribute[0x15] = {};
  uint8_t crtc_index = 0;
  uint8_t crtc[0x19] = {};
  uint8_t text_font[4096] = {};  // plane 2: the font the text mode shows, loaded at mode set
  // Timing: the frame that began at epoch_ns is frame 0 of the current mode.
  uint64_t epoch_ns = 0;
  uint64_t frames_since_epoch = 0;  // frames whose refresh has been handed out
  uint64_t refresh_count = 0;       // since power-on
  uint64_t next_refresh_ns = 0;
  // The frame being built: its lines 0..lines_built-1 are done, the next begins at next_line_ns
  // (UINT64_MAX once all are done, until the refresh).
  uint32_t lines_built = 0;
  uint64_t next_line_ns = 0;
  // Video memory changed after some of the frame's lines were built: they show it as it was.
  bool lines_predate_store = false;
  // The frame handed out at the last refresh, and the one the beam is building.
  Frame frames[2];
  int building = 0;
};

// Every function takes the adapter's state, and where it needs them the machine's memory (the
// address space of pc/model/memory.h, which the display scans), the time now (which the
// beam's position follows) or the clock (where the adapter schedules its refresh).
struct ClockState;

uint8_t VgaIn(VgaState& vga, uint64_t now_ns, uint16_t port);
void VgaOut(VgaState& vga, const uint8_t* memory, uint64_t now_ns, uint16_t port, uint8_t value);

// A CRT controller register as the BIOS programs it: the lines the beam has passed keep
// the old value. The index register stays as it is.
void VgaWriteCrtc(VgaState& vga, const uint8_t* memory, uint64_t now_ns, uint8_t index, uint8_t value);

// Programs a mode's registers and default palette. The display timing restarts with
// VgaRestartFrame, which the mode set calls once the time is settled.
void VgaSetMode(VgaState& vga, VideoMode mode, const uint8_t* rom_font_8x16);

// Starts a new frame at line 0 now (the pending cycles settled), as reprogramming the CRT
// controller does, and schedules its refresh.
void VgaRestartFrame(VgaState& vga, ClockState& clock);

const VgaTiming& CurrentTiming(const VgaState& vga);
uint64_t FramePeriodNs(const VgaState& vga);
// Those of the one machine (pc/model/machine.h).
const VgaTiming& CurrentTiming();
uint64_t FramePeriodNs();

// Builds the lines that the beam has reached by `time_ns` (not past the next refresh; video
// memory must stay as it is until then).
void VgaCatchUpTo(VgaState& vga, const uint8_t* memory, uint64_t time_ns);
// Before video memory changes now: the lines the beam has passed are built from it as it is.
void VgaBeforeVideoStore(VgaState& vga, const uint8_t* memory, uint64_t now_ns);
// When the beam begins the next line not yet built.
uint64_t VgaNextLineNs(const VgaState& vga);

// Finishes the frame (the remaining lines and the DAC as it is now), advances the refresh
// schedule and starts the next frame. The frame returned stays as it is until the next refresh.
const Frame& VgaRefresh(VgaState& vga, const uint8_t* memory, ClockState& clock);

// The whole picture from video memory and the DAC as they are now, outside the schedule.
void VgaRenderPicture(const VgaState& vga, const uint8_t* memory, uint64_t now_ns, Frame& frame);
// That of the one machine.
void VgaRenderPicture(Frame& frame);

// The default DAC contents that the BIOS loads with each mode.
void DefaultDac(VideoMode mode, DacEntry dac[256]);
