// Power-on: text mode with the DOS prompt and the typed command, the cursor below it, and
// every device back in its starting state.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "pc/model/keyboard.h"
#include "pc/model/machine.h"
#include "pc/model/machine_time.h"
#include "pc/model/vga.h"
#include "pc/model/video_bios.h"
#include "pc/pc.h"
#include "tests/pc/model/text_screen.h"
#include "tests/support/test_machine.h"

namespace {

// Checks the screen, the picture and the device state right after power-on. PowerOnForTest resets
// the one global machine and puts the configured command behind the prompt, so each test calls it
// before it looks at anything. The parameterised test reads text memory for several commands, the
// next compares the rendered pixels with the ROM font, and the last dirties the machine and powers
// it on a second time to see that nothing carries over.
class PowerOnTest : public testing::TestWithParam<const char*> {};

TEST_P(PowerOnTest, ShowsThePromptWithTheCommandAndPutsTheCursorOnTheNextRow) {
  MachineConfig config;
  config.command = GetParam();
  PowerOnForTest(config);
  EXPECT_EQ(g_core.clock.now_ns, 0u) << "the prompt was there before the program's time began";
  EXPECT_EQ(g_machine.vga.mode, VideoMode::kText80x25);
  EXPECT_EQ(TextRow(0), std::string("C:\\>") + GetParam());
  for (int column = 0; column < 80; ++column) EXPECT_EQ(TextAttribute(0, column), 0x07) << "column " << column;
  for (int row = 1; row < 25; ++row) EXPECT_EQ(TextRow(row), "") << "row " << row;
  EXPECT_EQ(g_machine.video_bios.cursor_row, 1);
  EXPECT_EQ(g_machine.video_bios.cursor_column, 0);
  // Counted in cells, not bytes: row 1 * 80 + column 0.
  EXPECT_EQ(CrtcCursorAddress(), 80);
}

INSTANTIATE_TEST_SUITE_P(Commands, PowerOnTest, testing::Values("", "INTRO", "FONTDEMO"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           // GoogleTest does not accept an empty test name, so the empty command
                           // gets one of its own.
                           return info.param[0] == '\0' ? std::string("NoCommand") : std::string(info.param);
                         });

TEST(PowerOnPictureTest, TheFirstRowShowsThePromptInTheRomFont) {
  MachineConfig config;
  config.command = "INTRO";
  PowerOnForTest(config);
  const Frame frame = CurrentPicture();
  ASSERT_EQ(frame.width, 720);
  const std::string prompt = "C:\\>INTRO";
  for (size_t column = 0; column < prompt.size(); ++column) {
    // The cast keeps the index from going negative where char is signed; 'C' is 0x43, so its 16
    // rows start at byte 1072.
    const uint8_t* glyph = &kBuiltInRomFont.bytes[static_cast<uint8_t>(prompt[column]) * 16];
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 8; ++x) {
        // Bit 7 is the leftmost dot.
        const uint8_t expected = (glyph[y] & (0x80 >> x)) != 0 ? 0x07 : 0x00;
        ASSERT_EQ(frame.pixels[y * 720 + static_cast<int>(column) * 9 + x], expected)
            << "column " << column << ", dot (" << x << "," << y << ")";
      }
    }
  }
  // The text colours: grey on black.
  EXPECT_EQ(frame.dac[7 * 3], 42);
  EXPECT_EQ(frame.dac[0], 0);
}

TEST(PowerOnResetTest, PowerOnStartsEveryDeviceAfresh) {
  PowerOnForTest();
  BiosSetVideoMode(0x13);
  Out(0x3C8, 0);
  Out(0x3C9, 63);
  ScheduleKeyEvent({g_core.clock.now_ns + 1000, Key::kA, true});
  for (int i = 0; i < 20; ++i) ScheduleKeyEvent({g_core.clock.now_ns + 2000 + 1000 * i, Key::kB, i % 2 == 0});
  ScheduleKeyEvent({g_core.clock.now_ns + 900000000, Key::kC, true});  // still waiting at the power-off
  AdvanceClockTo(g_core.clock.now_ns + 50000000);
  // Without a waiting key here, the check after the second power-on would prove nothing.
  ASSERT_TRUE(BiosKeyAvailable());

  RecordingHost& host = PowerOnForTest();
  EXPECT_EQ(g_core.clock.now_ns, 0u);
  EXPECT_EQ(g_machine.vga.mode, VideoMode::kText80x25);
  EXPECT_EQ(g_machine.vga.dac[0].red, 0);
  EXPECT_FALSE(BiosKeyAvailable());
  EXPECT_FALSE(g_machine.keyboard.break_pending);
  EXPECT_EQ(g_machine.keyboard.keys_dropped, 0u);
  EXPECT_EQ(PeekByte(0xA000, 0), 0);
  AdvanceClockTo(1000000000);
  EXPECT_FALSE(BiosKeyAvailable()) << "keys scheduled before the power-on are gone";
  ASSERT_FALSE(host.refresh_times_ns.empty());
  // Frames are numbered from 0, so after 70 refreshes the last one is 69.
  EXPECT_EQ(host.last_frame.number + 1, host.refresh_times_ns.size()) << "refreshes count from 0 again";
}

}  // namespace
