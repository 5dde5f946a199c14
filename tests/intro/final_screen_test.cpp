// The state the intro leaves when it ends, read from the emulated adapter and text memory
// once an in-process run is over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/program_variables/program_variables.h"
#include "intro/intro.h"
#include "pc/model/keyboard.h"
#include "pc/model/vga.h"
#include "tests/support/scene_checks.h"
#include "tests/support/test_machine.h"

namespace {

constexpr uint16_t kTextSegment = 0xB800;
constexpr uint64_t kSecond = 1000000000;

class FinalScreenTest : public ::testing::Test {
 protected:
  RunResult RunIntro(const std::vector<KeyEvent>& keys, uint32_t memory_kb = 640) {
    MachineConfig config;
    config.conventional_memory_kb = memory_kb;
    config.time_limit_ns = 12 * kSecond;
    host_ = &PowerOnForTest(config);
    ResetProgramVariables();  // zero only at process start; each run here starts from that
    for (const KeyEvent& key : keys) EXPECT_TRUE(ScheduleKeyEvent(key));
    return RunProgram(IntroMain);
  }

  static std::string TextRow(int row) {
    std::string text;
    for (int cell = 0; cell < 80; ++cell) {
      text += static_cast<char>(PeekByte(kTextSegment, static_cast<uint16_t>((row * 80 + cell) * 2)));
    }
    return text;
  }

  static int BrightestDacComponent() {
    int brightest = 0;
    for (const DacEntry& e : g_machine.vga.dac)
      brightest = std::max({brightest, int(e.red), int(e.green), int(e.blue)});
    return brightest;
  }

  RecordingHost* host_ = nullptr;
};

// Esc at 2 s falls in the first title pass (about 0.9 s to 3.9 s).
TEST_F(FinalScreenTest, CreditOnTheFirstRowInTheTextColours) {
  const RunResult result = RunIntro({{2 * kSecond, Key::kEscape, true}});
  ASSERT_EQ(result.end, RunEnd::kExited);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(host_->console, std::string(kCreditLine) + "\r\n");
  EXPECT_EQ(g_machine.vga.mode, VideoMode::kText80x25);
  EXPECT_EQ(TextRow(0), std::string(kCreditLine) + std::string(80 - std::strlen(kCreditLine), ' '));
  EXPECT_EQ(TextRow(1), std::string(80, ' '));
  for (int cell = 0; cell < 80; ++cell) EXPECT_EQ(PeekByte(kTextSegment, cell * 2 + 1), 0x07) << "cell " << cell;
  DacEntry text_colours[256];
  DefaultDac(VideoMode::kText80x25, text_colours);
  for (int i = 0; i <= 254; ++i) {
    ASSERT_EQ(std::memcmp(&g_machine.vga.dac[i], &text_colours[i], sizeof(DacEntry)), 0) << "entry " << i;
  }
}

// The break comes during the fade-out and is acted on at the credit write: text mode, the
// palette still blacked out, "^C" where the credit would stand.
TEST_F(FinalScreenTest, CtrlBreakDuringTheFadeOut) {
  const uint64_t break_at = 2500 * kSecond / 1000;
  const RunResult result = RunIntro({{2 * kSecond, Key::kEscape, true}, {break_at, Key::kCtrlBreak, true}});
  ASSERT_FALSE(host_->port60_reads.empty());
  const uint64_t cycle_end = host_->port60_reads.back().time_ns;
  ASSERT_LT(cycle_end, break_at);
  ASSERT_GT(cycle_end + kSecond, break_at) << "the break must come during the 63 fade-out frames";
  ASSERT_EQ(result.end, RunEnd::kExited);
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(host_->console, "^C\r\n");
  EXPECT_EQ(g_machine.vga.mode, VideoMode::kText80x25);
  EXPECT_EQ(BrightestDacComponent(), 0);
  EXPECT_EQ(TextRow(0).substr(0, 3), "^C ");
}

TEST_F(FinalScreenTest, ShortMemoryEndsInGraphicsMode) {
  for (const uint32_t memory_kb : {128u, 64u}) {
    SCOPED_TRACE(testing::Message() << memory_kb << " KB");
    const RunResult result = RunIntro({}, memory_kb);
    ASSERT_EQ(result.end, RunEnd::kExited);
    EXPECT_EQ(result.status, 203);
    EXPECT_EQ(g_machine.vga.mode, VideoMode::kGraphics320x200);
    EXPECT_EQ(host_->console.rfind("Runtime error 203 at ", 0), 0u) << host_->console;
    EXPECT_TRUE(host_->port60_reads.empty()) << "no scene ran";
  }
}

}  // namespace
