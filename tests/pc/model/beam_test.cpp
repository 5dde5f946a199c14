// The display builds each line from video memory as it stands when the beam reaches it: a
// copy to the screen during a refresh shows above the beam only from the next refresh on, and
// a copy slower than the beam is overtaken by it.
#include <gtest/gtest.h>

#include <cstring>

#include "pc/model/machine_time.h"
#include "pc/model/memory.h"
#include "pc/model/vga.h"
#include "pc/pc.h"
#include "tests/support/test_machine.h"

namespace {

constexpr uint16_t kPicture = 0x5000;  // a screenful of colour 5 in conventional memory
constexpr uint8_t kNew = 5;

// When the beam begins `line` of frame `frame` of the mode (counted from its mode set).
uint64_t LineStartNs(uint64_t frame, uint32_t line) {
  const VgaTiming& timing = CurrentTiming();
  const uint64_t dots = (frame * kVerticalTotalLines + line) * timing.horizontal_total_dots;
  return g_machine.vga.epoch_ns + (dots * 1000000 + timing.dot_clock_khz - 1) / timing.dot_clock_khz;
}
// ... of the frame that the next refresh hands out.
uint64_t LineStartNs(uint32_t line) { return LineStartNs(g_machine.vga.frames_since_epoch, line); }

// Rows of a mode 13h frame that show the new picture: every pixel of the row is kNew.
bool RowIsNew(const Frame& frame, int row) {
  for (int x = 0; x < 320; ++x) {
    if (frame.pixels[row * 320 + x] != kNew) return false;
  }
  return true;
}
bool RowIsOld(const Frame& frame, int row) {
  for (int x = 0; x < 320; ++x) {
    if (frame.pixels[row * 320 + x] != 0) return false;
  }
  return true;
}

class BeamTest : public testing::Test {
 protected:
  void StartInMode13h(const MachineConfig& config) {
    host_ = &PowerOnForTest(config);
    BiosSetVideoMode(0x13);
    host_->keep_frames = true;
    FillDwords(kPicture, 0, kNew * 0x01010101u, 16000);
  }

  RecordingHost* host_ = nullptr;
};

// On a CPU of a cycle a nanosecond without bus time, the copy takes 16 us, inside one line:
// rows 0..99 (lines up to 199) were shown before it, rows 100..199 after.
TEST_F(BeamTest, ACopyDuringARefreshShowsBelowTheBeamAtOnceAndWholeAtTheNextRefresh) {
  MachineConfig config = NanosecondMachine();
  config.video_bus = VideoBus::kNone;
  StartInMode13h(config);
  AdvanceClockTo(LineStartNs(2));  // a frame under way
  const size_t torn = host_->frames.size();
  AdvanceClockTo(LineStartNs(199) + 1000);
  CopyDwords(kPicture, 0, 0xA000, 0, 16000);
  ASSERT_LT(NowNs(), LineStartNs(200)) << "the copy ends before line 200 begins";
  AdvanceClockTo(LineStartNs(10) + 2 * FramePeriodNs());
  ASSERT_GE(host_->frames.size(), torn + 2);
  const Frame& first = host_->frames[torn];
  for (int row = 0; row < 200; ++row) {
    SCOPED_TRACE(row);
    if (row < 100) {
      EXPECT_TRUE(RowIsOld(first, row));
    } else {
      EXPECT_TRUE(RowIsNew(first, row));
    }
    EXPECT_TRUE(RowIsNew(host_->frames[torn + 1], row));
  }
}

// On the ISA bus at half speed a dword takes 1778 ns (1776 on the bus, 2 of the CPU): about
// 72 bytes a line against the beam's 160. A copy begun at line 0 is behind the beam through
// that whole refresh, which still shows the old picture; in the next one the beam overtakes it
// in the lower third, inside a row: each pixel is new when the copy had stored it by the time
// the beam took its row.
TEST_F(BeamTest, TheBeamOvertakesACopySlowerThanItself) {
  MachineConfig config = NanosecondMachine();
  config.video_bus = VideoBus::kIsa;
  config.speed_percent = 50;
  StartInMode13h(config);
  AdvanceClockTo(LineStartNs(2));
  AdvanceClockTo(LineStartNs(kVerticalTotalLines));  // the next frame's first line
  const uint64_t frame = g_machine.vga.frames_since_epoch;
  const size_t refreshes = host_->frames.size();
  const uint64_t stores_from_ns = NowNs() + 2 * 18;  // after CopyDwords' own 18 cycles
  constexpr uint64_t kDwordNs = 1778;
  CopyDwords(kPicture, 0, 0xA000, 0, 16000);
  ASSERT_GE(host_->frames.size(), refreshes + 2);
  const Frame& during = host_->frames[refreshes];
  const Frame& next = host_->frames[refreshes + 1];
  for (int row = 0; row < 200; ++row) EXPECT_TRUE(RowIsOld(during, row)) << row;
  int first_old_row = -1;
  for (int row = 0; row < 200; ++row) {
    const uint64_t taken_ns = LineStartNs(frame + 1, 2 * row) - stores_from_ns;
    const uint64_t stored = 4 * (taken_ns / kDwordNs);
    int wrong = 0;
    for (int x = 0; x < 320; ++x) {
      wrong += next.pixels[row * 320 + x] != (static_cast<uint64_t>(row * 320 + x) < stored ? kNew : 0);
    }
    EXPECT_EQ(wrong, 0) << "row " << row;
    if (first_old_row < 0 && RowIsOld(next, row)) first_old_row = row;
  }
  EXPECT_GT(first_old_row, 150) << "the tear stands in the lower third";
  EXPECT_FALSE(RowIsNew(next, first_old_row - 1)) << "and inside a row";
}

// Text mode: a cell's glyph rows are lines too. A character stored while the beam is in the
// middle of its cell row shows its lower half in this refresh and all of it in the next.
TEST_F(BeamTest, TextCellsAreBuiltLineByLine) {
  host_ = &PowerOnForTest(NanosecondMachine());
  host_->keep_frames = true;
  AdvanceClockTo(LineStartNs(2));
  const size_t refreshes = host_->frames.size();
  AdvanceClockTo(LineStartNs(8) - 2000);  // glyph row 8 of text row 0 is next
  PokeByte(0xB800, 2 * 10, 0xDB);         // the full block in the blank cell 10 of row 0
  AdvanceClockTo(LineStartNs(10) + 2 * FramePeriodNs());
  ASSERT_GE(host_->frames.size(), refreshes + 2);
  const auto lit = [](const Frame& frame, int line) { return frame.pixels[line * 720 + 10 * 9] == 7; };
  for (int line = 0; line < 16; ++line) {
    EXPECT_EQ(lit(host_->frames[refreshes], line), line >= 8) << "line " << line;
    EXPECT_TRUE(lit(host_->frames[refreshes + 1], line)) << "line " << line;
  }
}

}  // namespace
