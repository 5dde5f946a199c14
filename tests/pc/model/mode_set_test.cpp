// The video BIOS mode set (interrupt 10h function 00h): memory clear, default palettes,
// cursor, and bit 7 that keeps video memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>

#include "pc/model/vga.h"
#include "pc/model/video_bios.h"
#include "pc/pc.h"
#include "tests/pc/model/text_screen.h"
#include "tests/support/test_machine.h"

namespace {

// Checks what a video BIOS mode set leaves in video memory, the DAC, the cursor and the PEL mask.
// The tests work on the global g_machine, which the fixture powers on afresh before each one.
// Where a test looks for something cleared or reset, it first puts other values there, then calls
// BiosSetVideoMode and reads the result back, so leftovers show up as failures. Palettes are
// compared with tables of selected entries, which ExpectDacTable reads through the DAC ports.
struct DacCase {
  int index;
  DacEntry expected;
};

// Mode 13h's default DAC: the 16 text colours, 16 greys, nine blocks of 24 hues, 8 blacks.
// Laid out by hand: the DAC's entries four a line.
// clang-format off
constexpr DacCase kMode13hDefaults[] = {
    {0, {0, 0, 0}},      {1, {0, 0, 42}},     {2, {0, 42, 0}},      {3, {0, 42, 42}},
    {4, {42, 0, 0}},     {5, {42, 0, 42}},    {6, {42, 21, 0}},     {7, {42, 42, 42}},
    {8, {21, 21, 21}},   {9, {21, 21, 63}},   {12, {63, 21, 21}},   {13, {63, 21, 63}},
    {14, {63, 63, 21}},  {15, {63, 63, 63}},
    {16, {0, 0, 0}},     {17, {5, 5, 5}},     {23, {24, 24, 24}},   {24, {28, 28, 28}},
    {30, {56, 56, 56}},  {31, {63, 63, 63}},
    // Block 1, ramp 0 16 31 47 63: blue, magenta, red, yellow, green, cyan, back to blue.
    {32, {0, 0, 63}},    {33, {16, 0, 63}},   {35, {47, 0, 63}},    {36, {63, 0, 63}},
    {37, {63, 0, 47}},   {40, {63, 0, 0}},    {41, {63, 16, 0}},    {44, {63, 63, 0}},
    {45, {47, 63, 0}},   {48, {0, 63, 0}},    {49, {0, 63, 16}},    {52, {0, 63, 63}},
    {53, {0, 47, 63}},   {55, {0, 16, 63}},
    {56, {31, 31, 63}},  {60, {63, 31, 63}},  {79, {31, 39, 63}},   // ramp 31 39 47 55 63
    {80, {45, 45, 63}},  {92, {63, 63, 45}},                        // ramp 45 49 54 58 63
    {104, {0, 0, 28}},   {116, {28, 28, 0}},  {127, {0, 7, 28}},    // ramp 0 7 14 21 28
    {128, {14, 14, 28}}, {152, {20, 20, 28}}, {176, {0, 0, 16}},
    {200, {8, 8, 16}},   {224, {11, 11, 16}}, {236, {16, 16, 11}},  {240, {11, 16, 11}}, {247, {11, 12, 16}},
    {248, {0, 0, 0}},    {255, {0, 0, 0}},
};

// Text colours for index bits rgbRGB: 2Ah for each capital, 15h for each small letter.
constexpr DacCase kMode03hDefaults[] = {
    {0, {0, 0, 0}},     {1, {0, 0, 42}},    {6, {42, 42, 0}},   {7, {42, 42, 42}},
    {0x14, {42, 21, 0}}, {0x38, {21, 21, 21}}, {0x3E, {63, 63, 21}}, {0x3F, {63, 63, 63}},
    {0x2A, {21, 42, 21}}, {0x15, {42, 21, 42}}, {64, {0, 0, 0}}, {200, {0, 0, 0}}, {255, {0, 0, 0}},
};
// clang-format on

void FillDacWithNoise() {
  // Entry 70, for example, becomes {6, 33, 57}. Green 33 occurs in neither table of defaults, so
  // an entry that the mode set fails to load cannot match by chance.
  for (int i = 0; i < 256; ++i) {
    g_machine.vga.dac[i] = {static_cast<uint8_t>(i % 64), static_cast<uint8_t>(33), static_cast<uint8_t>(63 - i % 64)};
  }
}

void ExpectDacTable(const DacCase* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const DacCase& c = cases[i];
    SCOPED_TRACE(testing::Message() << "DAC entry " << c.index);
    // Read through the ports, as a program does.
    Out(0x3C7, static_cast<uint8_t>(c.index));
    // The index write makes the next three reads of 3C9h return red, green and blue in that order,
    // so these lines cannot be swapped or skipped.
    EXPECT_EQ(In(0x3C9), c.expected.red);
    EXPECT_EQ(In(0x3C9), c.expected.green);
    EXPECT_EQ(In(0x3C9), c.expected.blue);
  }
}

class ModeSetTest : public testing::Test {
 protected:
  void SetUp() override { PowerOnForTest(); }
};

TEST_F(ModeSetTest, Mode13hClearsGraphicsMemoryAndLoadsItsDefaultPalette) {
  // 16384 dwords are 65536 bytes, the whole segment and not only the 64000 bytes of the picture.
  FillDwords(0xA000, 0x0000, 0xDEADBEEF, 16384);
  FillDacWithNoise();
  BiosSetVideoMode(0x13);
  EXPECT_EQ(g_machine.vga.mode, VideoMode::kGraphics320x200);
  // The counter needs more than 16 bits: a uint16_t would wrap to 0 before reaching 0x10000 and
  // the loop would never end.
  for (uint32_t offset = 0; offset < 0x10000; ++offset) {
    ASSERT_EQ(PeekByte(0xA000, static_cast<uint16_t>(offset)), 0) << "offset " << offset;
  }
  ExpectDacTable(kMode13hDefaults, std::size(kMode13hDefaults));
}

TEST_F(ModeSetTest, Mode03hClearsTextMemoryToBlankCellsAndLoadsTheTextColours) {
  BiosSetVideoMode(0x13);
  FillDwords(0xB800, 0x0000, 0x12345678, 8192);
  FillDacWithNoise();
  BiosSetVideoMode(0x03);
  EXPECT_EQ(g_machine.vga.mode, VideoMode::kText80x25);
  // A blank cell is a space in attribute 07h, so memory filled with zeros would fail here. The
  // 0x8000 bytes go well past the 4000 that one screen shows.
  for (uint32_t offset = 0; offset < 0x8000; offset += 2) {
    ASSERT_EQ(PeekByte(0xB800, static_cast<uint16_t>(offset)), 0x20) << "offset " << offset;
    ASSERT_EQ(PeekByte(0xB800, static_cast<uint16_t>(offset + 1)), 0x07) << "offset " << offset;
  }
  ExpectDacTable(kMode03hDefaults, std::size(kMode03hDefaults));
  // The table samples only three entries from 64 up; this covers them all. The noise adds up to 96
  // in each entry, and 0 needs all three components at 0.
  for (int i = 64; i < 256; ++i) {
    EXPECT_EQ(g_machine.vga.dac[i].red + g_machine.vga.dac[i].green + g_machine.vga.dac[i].blue, 0) << "entry " << i;
  }
}

TEST_F(ModeSetTest, TextModeSetPutsTheCursorTopLeftWithItsUsualShape) {
  // Power-on leaves the cursor on row 1, so row 0 below is the mode set's doing.
  WriteText(Text("some text"));
  BiosSetVideoMode(0x03);
  EXPECT_EQ(g_machine.video_bios.cursor_row, 0);
  EXPECT_EQ(g_machine.video_bios.cursor_column, 0);
  EXPECT_EQ(CrtcCursorAddress(), 0);
  Out(0x3D4, 0x0A);
  // The mask keeps bit 5, which switches the cursor off, so 13 also proves that it is on.
  EXPECT_EQ(In(0x3D5) & 0x3F, 13) << "cursor start: scan line 13, enabled";
  Out(0x3D4, 0x0B);
  EXPECT_EQ(In(0x3D5) & 0x1F, 14) << "cursor end: scan line 14";
}

TEST_F(ModeSetTest, ModeSetRestoresTheFullPelMask) {
  for (uint8_t mode : {0x13, 0x03}) {
    SCOPED_TRACE(testing::Message() << "mode " << int{mode});
    Out(0x3C6, 0x0F);
    BiosSetVideoMode(mode);
    EXPECT_EQ(In(0x3C6), 0xFF);
  }
}

TEST_F(ModeSetTest, Bit7OfTheModeKeepsVideoMemoryButLoadsThePalette) {
  struct KeepCase {
    uint8_t mode;
    uint16_t segment;
    VideoMode shown;
  };
  const KeepCase cases[] = {{0x93, 0xA000, VideoMode::kGraphics320x200}, {0x83, 0xB800, VideoMode::kText80x25}};
  for (const KeepCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int{c.mode});
    FillDwords(c.segment, 0x0000, 0x01020304, 1000);
    FillDacWithNoise();
    BiosSetVideoMode(c.mode);
    EXPECT_EQ(g_machine.vga.mode, c.shown);
    // The dword is stored low byte first, as 4, 3, 2, 1, so offset 5 holds 4 - 1 = 3.
    for (uint16_t i = 0; i < 4000; ++i) ASSERT_EQ(PeekByte(c.segment, i), 4 - i % 4) << "offset " << i;
    // Entry 1 is {0, 0, 42} in both default palettes, so one check serves both modes; the noise
    // had {1, 33, 62} there.
    EXPECT_EQ(g_machine.vga.dac[1].blue, 42) << "the default palette is loaded all the same";
    EXPECT_EQ(g_machine.vga.dac[1].green, 0);
  }
}

TEST_F(ModeSetTest, Mode13hShowsTheBytesOfGraphicsMemoryAsDacIndexes) {
  BiosSetVideoMode(0x13);
  // Offsets are y * 320 + x: 319 ends the first row, 320 starts the second and 63999 is the last
  // pixel.
  PokeByte(0xA000, 0, 15);
  PokeByte(0xA000, 319, 14);
  PokeByte(0xA000, 320, 13);
  PokeByte(0xA000, 63999, 255);
  PokeByte(0xA000, 64000, 9);  // past the picture
  Out(0x3C8, 255);
  Out(0x3C9, 10);
  Out(0x3C9, 20);
  Out(0x3C9, 30);
  const Frame frame = CurrentPicture();
  EXPECT_EQ(frame.mode, 0x13);
  ASSERT_EQ(frame.width, 320);
  ASSERT_EQ(frame.height, 200);
  EXPECT_EQ(frame.pixels[0], 15);
  EXPECT_EQ(frame.pixels[1], 0);
  EXPECT_EQ(frame.pixels[319], 14);
  EXPECT_EQ(frame.pixels[320], 13);
  EXPECT_EQ(frame.pixels[63999], 255);
  EXPECT_EQ(frame.dac[255 * 3], 10);
  EXPECT_EQ(frame.dac[255 * 3 + 1], 20);
  EXPECT_EQ(frame.dac[255 * 3 + 2], 30);
  EXPECT_EQ(frame.dac[15 * 3], 63);
}

}  // namespace
