// The VGA DAC through its ports: write index 3C8h, read index 3C7h, data 3C9h.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "pc/model/vga.h"
#include "pc/pc.h"
#include "tests/support/test_machine.h"

namespace {

// Drives the DAC as a program does, by Out and In on three ports, and checks the colours either in
// g_machine.vga.dac or by reading them back through the data port. An entry takes three data
// accesses, red, green and blue, and the third moves the index on. Index and position stay in the
// machine between accesses, so each test powers on afresh and the order of port accesses matters
// throughout. Filling the array directly tests reading without relying on writes; inspecting it
// does the reverse.
constexpr uint16_t kDacReadIndex = 0x3C7;
constexpr uint16_t kDacWriteIndex = 0x3C8;
constexpr uint16_t kDacData = 0x3C9;

class DacTest : public testing::Test {
 protected:
  void SetUp() override { PowerOnForTest(); }

  // Usable in the middle of another sequence, because the index write restarts at red. Afterwards
  // the write index stands at the next entry.
  static void WriteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    Out(kDacWriteIndex, index);
    Out(kDacData, red);
    Out(kDacData, green);
    Out(kDacData, blue);
  }

  // Each In moves the sequence on, so the three components are taken in separate statements, in
  // port order.
  static DacEntry ReadEntry(uint8_t index) {
    Out(kDacReadIndex, index);
    const uint8_t red = In(kDacData);
    const uint8_t green = In(kDacData);
    const uint8_t blue = In(kDacData);
    return {red, green, blue};
  }
};

void ExpectEntry(const DacEntry& got, uint8_t red, uint8_t green, uint8_t blue) {
  EXPECT_EQ(got.red, red);
  EXPECT_EQ(got.green, green);
  EXPECT_EQ(got.blue, blue);
}

TEST_F(DacTest, WriteSequenceFillsRedGreenBlueThenMovesToTheNextEntry) {
  Out(kDacWriteIndex, 40);
  const uint8_t values[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  for (uint8_t value : values) Out(kDacData, value);
  ExpectEntry(g_machine.vga.dac[40], 1, 2, 3);
  ExpectEntry(g_machine.vga.dac[41], 4, 5, 6);
  ExpectEntry(g_machine.vga.dac[42], 7, 8, 9);
}

TEST_F(DacTest, WriteIndexWrapsFromTheLastEntryToTheFirst) {
  Out(kDacWriteIndex, 255);
  const uint8_t values[] = {10, 11, 12, 13, 14, 15};
  // The first three values fill entry 255; the index then goes from 255 to 0, so 13, 14 and 15
  // land in entry 0.
  for (uint8_t value : values) Out(kDacData, value);
  ExpectEntry(g_machine.vga.dac[255], 10, 11, 12);
  ExpectEntry(g_machine.vga.dac[0], 13, 14, 15);
}

TEST_F(DacTest, ReadSequenceGivesRedGreenBlueThenMovesToTheNextEntry) {
  g_machine.vga.dac[7] = {21, 22, 23};
  g_machine.vga.dac[8] = {31, 32, 33};
  Out(kDacReadIndex, 7);
  const uint8_t expected[] = {21, 22, 23, 31, 32, 33};
  for (uint8_t value : expected) EXPECT_EQ(In(kDacData), value);
}

TEST_F(DacTest, WritingTheWriteIndexRestartsAtRed) {
  Out(kDacWriteIndex, 5);
  Out(kDacData, 50);  // red of entry 5, then abandoned
  // Without the restart, the 1 would be taken as a green value, since a red one is pending.
  WriteEntry(9, 1, 2, 3);
  ExpectEntry(g_machine.vga.dac[9], 1, 2, 3);
}

TEST_F(DacTest, WritingTheReadIndexRestartsAtRed) {
  g_machine.vga.dac[3] = {11, 12, 13};
  // Two reads leave the sequence at blue, so without a restart ReadEntry would return 13 first.
  Out(kDacReadIndex, 3);
  (void)In(kDacData);
  (void)In(kDacData);
  ExpectEntry(ReadEntry(3), 11, 12, 13);
}

TEST_F(DacTest, SettingTheWriteIndexDoesNotDisturbAReadInProgress) {
  g_machine.vga.dac[10] = {41, 42, 43};
  g_machine.vga.dac[11] = {44, 45, 46};
  Out(kDacReadIndex, 10);
  EXPECT_EQ(In(kDacData), 41);
  // A whole entry is written between red and green of entry 10. The reads go on with 42, and 44
  // from entry 11 shows that the read index still advances by itself.
  WriteEntry(20, 1, 2, 3);
  EXPECT_EQ(In(kDacData), 42);
  EXPECT_EQ(In(kDacData), 43);
  EXPECT_EQ(In(kDacData), 44);
  ExpectEntry(g_machine.vga.dac[20], 1, 2, 3);
}

TEST_F(DacTest, SettingTheReadIndexDoesNotDisturbAWriteInProgress) {
  g_machine.vga.dac[40] = {51, 52, 53};
  Out(kDacWriteIndex, 30);
  Out(kDacData, 7);
  Out(kDacData, 8);
  // Entry 30 still lacks its blue here. The read of entry 40 must leave that position alone, so
  // that the 9 completes entry 30.
  ExpectEntry(ReadEntry(40), 51, 52, 53);
  Out(kDacData, 9);
  Out(kDacData, 17);  // red of entry 31
  Out(kDacData, 18);
  Out(kDacData, 19);
  ExpectEntry(g_machine.vga.dac[30], 7, 8, 9);
  ExpectEntry(g_machine.vga.dac[31], 17, 18, 19);
}

TEST_F(DacTest, WriteIndexPortReadsBackTheWriteIndex) {
  Out(kDacWriteIndex, 0x42);
  EXPECT_EQ(In(kDacWriteIndex), 0x42);
  Out(kDacData, 1);
  Out(kDacData, 2);
  EXPECT_EQ(In(kDacWriteIndex), 0x42) << "the index moves only after blue";
  Out(kDacData, 3);
  EXPECT_EQ(In(kDacWriteIndex), 0x43);
}

struct SixBitCase {
  uint8_t written;
  uint8_t kept;
};

// The int conversion prints the bytes as numbers; a uint8_t would go to the stream as a character.
void PrintTo(const SixBitCase& c, std::ostream* out) { *out << int{c.written} << " keeps " << int{c.kept}; }

class DacSixBitTest : public DacTest, public testing::WithParamInterface<SixBitCase> {};

TEST_P(DacSixBitTest, KeepsTheLowSixBitsOfEachComponent) {
  const SixBitCase& c = GetParam();
  // The top two bits are dropped, not scaled or clamped: 100 is 64 + 36 and keeps 36, while 64
  // keeps 0.
  WriteEntry(100, c.written, c.written, c.written);
  ExpectEntry(g_machine.vga.dac[100], c.kept, c.kept, c.kept);
  ExpectEntry(ReadEntry(100), c.kept, c.kept, c.kept);
}

INSTANTIATE_TEST_SUITE_P(Values, DacSixBitTest,
                         testing::Values(SixBitCase{0, 0}, SixBitCase{63, 63}, SixBitCase{64, 0}, SixBitCase{100, 36},
                                         SixBitCase{127, 63}, SixBitCase{128, 0}, SixBitCase{255, 63}),
                         [](const testing::TestParamInfo<SixBitCase>& info) {
                           return "Written" + std::to_string(info.param.written);
                         });

TEST_F(DacTest, AWholeTableWrittenInOneRunReadsBackInOneRun) {
  Out(kDacWriteIndex, 0);
  for (int i = 0; i < 256; ++i) {
    // The three patterns differ, so swapped components show up. Entry 200 is written as 200, 55,
    // 98 and reads back as 8, 55, 34.
    Out(kDacData, static_cast<uint8_t>(i));
    Out(kDacData, static_cast<uint8_t>(255 - i));
    Out(kDacData, static_cast<uint8_t>(i ^ 0xAA));
  }
  Out(kDacReadIndex, 0);
  for (int i = 0; i < 256; ++i) {
    SCOPED_TRACE(testing::Message() << "entry " << i);
    const uint8_t red = In(kDacData);
    const uint8_t green = In(kDacData);
    const uint8_t blue = In(kDacData);
    EXPECT_EQ(red, i & 0x3F);
    EXPECT_EQ(green, (255 - i) & 0x3F);
    EXPECT_EQ(blue, (i ^ 0xAA) & 0x3F);
  }
}

}  // namespace
