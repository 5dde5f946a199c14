// Single-entry and whole-table DAC access: 6-bit components, per-entry addressing, and
// entry 255, which the whole-table operations leave to their callers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "palette/palette.h"
#include "pc/model/machine_time.h"
#include "tests/palette/display_schedule.h"
#include "tests/support/test_machine.h"

namespace {

// These components all fit in six bits, so entry 255 can be compared exactly after a DAC read or
// write.
constexpr DacEntry kEntry255 = {21, 42, 63};
// 70 and 200 lie above 63, so a value that had passed through the DAC would come back as 6 and 8
// and could not equal this one.
constexpr PaletteEntry kSaved255 = {5, 70, 200};

bool Same(const DacEntry& a, const DacEntry& b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }
bool Same(const PaletteEntry& a, const PaletteEntry& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

class DacAccessTest : public testing::Test {
 protected:
  // Also called directly by the whole-table tests, once per operation, so that no operation sees
  // the palette its predecessor left.
  void SetUp() override {
    PowerOn(NanosecondMachine(), &host_);
    std::memset(SavedPalette, 0, sizeof SavedPalette);
    // Every entry distinct, with every 6-bit value somewhere in each component.
    for (int i = 0; i < 256; ++i) {
      // The factor 5 is odd, so the green formula runs through all 64 values in any 64 consecutive
      // entries; entry 1, for example, becomes {1, 22, 62}. Red and blue add up to 63, so no entry
      // written here starts out black.
      g_machine.vga.dac[i] = {static_cast<uint8_t>(i % 64), static_cast<uint8_t>((i * 5 + 17) % 64),
                              static_cast<uint8_t>(63 - i % 64)};
    }
    // Must follow the loop, which has just given entry 255 the pattern value {63, 12, 0}.
    g_machine.vga.dac[255] = kEntry255;
  }

  DacSamplingHost host_;
};

TEST_F(DacAccessTest, ComponentsKeepTheirLowSixBits) {
  struct Case {
    PaletteEntry written;
    PaletteEntry read;
  };
  // The upper two bits are dropped, not clamped: 100 comes back as 100 - 64 = 36, and 128 as 0.
  const Case cases[] = {
      {{64, 127, 100}, {0, 63, 36}},
      {{0, 1, 63}, {0, 1, 63}},
      {{255, 128, 65}, {63, 0, 1}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << int(test.written.red) << "," << int(test.written.green) << ","
                                    << int(test.written.blue));
    SetColor(40, test.written.red, test.written.green, test.written.blue);
    // 99 is no 6-bit value, so a component that GetColor failed to fill in cannot pass for a
    // correct one.
    PaletteEntry read = {99, 99, 99};
    GetColor(40, read.red, read.green, read.blue);
    EXPECT_TRUE(Same(read, test.read)) << int(read.red) << "," << int(read.green) << "," << int(read.blue);
  }
}

TEST_F(DacAccessTest, SetColorWritesOnlyItsEntryInRedGreenBlueOrder) {
  const DacTable before = CurrentDac();
  // Three different values, so that swapped components show; entry 7 held {7, 52, 56} before.
  SetColor(7, 1, 2, 3);
  for (int i = 0; i < 256; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(Same(g_machine.vga.dac[i], i == 7 ? DacEntry{1, 2, 3} : before[i]));
  }
}

TEST_F(DacAccessTest, GetColorReadsRedGreenBlue) {
  // Stored in the model directly, so that the read is checked without relying on SetColor.
  g_machine.vga.dac[9] = {10, 20, 30};
  uint8_t red = 0, green = 0, blue = 0;
  GetColor(9, red, green, blue);
  EXPECT_EQ(red, 10);
  EXPECT_EQ(green, 20);
  EXPECT_EQ(blue, 30);
}

// A stray access left the DAC's component counter in the middle of an entry: the next
// call still lands on its own entry because it writes the index register first.
TEST_F(DacAccessTest, SetColorAfterAStrayPartialWrite) {
  const DacTable before = CurrentDac();
  // Selects entry 5 for writing and sends its red alone, which leaves green as the next component
  // expected.
  Out(0x3C8, 5);
  Out(0x3C9, 33);
  SetColor(10, 11, 12, 13);
  EXPECT_TRUE(Same(g_machine.vga.dac[10], DacEntry{11, 12, 13}));
  // The lone red byte must not reach entry 5, and a write shifted by one component would have
  // spilled into entry 11.
  EXPECT_TRUE(Same(g_machine.vga.dac[5], before[5]));
  EXPECT_TRUE(Same(g_machine.vga.dac[11], before[11]));
}

TEST_F(DacAccessTest, GetColorAfterAStrayPartialRead) {
  // Two of the three components are read, so the next read without a new index would give the blue
  // of entry 3.
  Out(0x3C7, 3);
  In(0x3C9);
  In(0x3C9);
  uint8_t red = 0, green = 0, blue = 0;
  GetColor(10, red, green, blue);
  EXPECT_EQ(red, g_machine.vga.dac[10].red);
  EXPECT_EQ(green, g_machine.vga.dac[10].green);
  EXPECT_EQ(blue, g_machine.vga.dac[10].blue);
}

TEST_F(DacAccessTest, BlackOutPaletteBlacksEntriesUpTo254) {
  BlackOutPalette();
  for (int i = 0; i <= 254; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(Same(g_machine.vga.dac[i], DacEntry{0, 0, 0}));
  }
}

TEST_F(DacAccessTest, SavePaletteThenRestorePaletteRoundTrip) {
  const DacTable original = CurrentDac();
  SavePalette();
  for (int i = 0; i <= 254; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(Same(SavedPalette[i], PaletteEntry{original[i].red, original[i].green, original[i].blue}));
  }
  // Wipes the entries between the two calls, so that the match below can only come from
  // RestorePalette.
  BlackOutPalette();
  RestorePalette();
  // Includes entry 255, which must still hold its original value because none of the three calls
  // touches it.
  for (int i = 0; i <= 255; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(Same(g_machine.vga.dac[i], original[i]));
  }
}

TEST_F(DacAccessTest, RestorePaletteKeepsTheLowSixBitsOfStoredComponents) {
  // Blue wraps at 256 for entries from 192 on, which leaves its low six bits equal to those of i.
  // Green 100 must arrive as 36.
  for (int i = 0; i <= 254; ++i) SavedPalette[i] = {static_cast<uint8_t>(i), 100, static_cast<uint8_t>(i + 64)};
  SavedPalette[3] = {0, 100, 0};
  RestorePalette();
  EXPECT_TRUE(Same(g_machine.vga.dac[3], DacEntry{0, 36, 0}));
  for (int i = 0; i <= 254; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(g_machine.vga.dac[i].red, SavedPalette[i].red & 63);
    EXPECT_EQ(g_machine.vga.dac[i].green, 36);
    EXPECT_EQ(g_machine.vga.dac[i].blue, SavedPalette[i].blue & 63);
  }
}

struct TableOperation {
  const char* name;
  void (*run)();
  // What the operation did to entry 254, the last one it owns.
  std::function<void(const DacTable& dac_before)> check_entry_254;
};

// The checks run after the operation, so the DAC they are handed is the snapshot from before it;
// only SavePalette's check needs that.
const TableOperation kTableOperations[] = {
    {"BlackOutPalette", BlackOutPalette,
     [](const DacTable&) {
       EXPECT_TRUE(Same(g_machine.vga.dac[254], DacEntry{0, 0, 0}));
     }},
    {"SavePalette", SavePalette,
     [](const DacTable& before) {
       EXPECT_TRUE(Same(SavedPalette[254], PaletteEntry{before[254].red, before[254].green, before[254].blue}));
     }},
    {"RestorePalette", RestorePalette,
     [](const DacTable&) {
       // Compared without a mask, which holds only because the calling test fills SavedPalette
       // with values up to 63.
       EXPECT_TRUE(Same(g_machine.vga.dac[254],
                        DacEntry{SavedPalette[254].red, SavedPalette[254].green, SavedPalette[254].blue}));
     }},
    {"FadeToBlack", FadeToBlack,
     [](const DacTable&) {
       EXPECT_TRUE(Same(g_machine.vga.dac[254], DacEntry{0, 0, 0}));
     }},
    {"FadeToSaved", FadeToSaved,
     [](const DacTable&) {
       EXPECT_TRUE(Same(g_machine.vga.dac[254],
                        DacEntry{SavedPalette[254].red, SavedPalette[254].green, SavedPalette[254].blue}));
     }},
};

TEST_F(DacAccessTest, WholeTableOperationsLeaveEntry255Alone) {
  for (const TableOperation& operation : kTableOperations) {
    SCOPED_TRACE(operation.name);
    SetUp();
    // Targets in 0..63 that differ from the DAC, so that every owned entry has work to do.
    for (int i = 0; i <= 254; ++i) {
      // Red is always 30 ahead of the DAC's red modulo 64, so no entry already matches its target.
      SavedPalette[i] = {static_cast<uint8_t>((i + 30) % 64), static_cast<uint8_t>((i + 1) % 64),
                         static_cast<uint8_t>(i / 4)};
    }
    // Comes after SetUp, which clears the whole of SavedPalette.
    SavedPalette[255] = kSaved255;
    const DacTable before = CurrentDac();
    operation.run();
    EXPECT_TRUE(Same(g_machine.vga.dac[255], kEntry255));
    EXPECT_TRUE(Same(SavedPalette[255], kSaved255));
    operation.check_entry_254(before);
  }
}

// Each entry costs one SetColor or GetColor, with its own index write: 255 times what one
// entry costs, on a machine where every cost is a whole number of nanoseconds.
TEST_F(DacAccessTest, WholeTableOperationsAddressEveryEntry) {
  uint64_t start_ns = g_core.clock.now_ns;
  SetColor(7, 1, 2, 3);
  const uint64_t set_ns = g_core.clock.now_ns - start_ns;
  start_ns = g_core.clock.now_ns;
  uint8_t red, green, blue;
  GetColor(7, red, green, blue);
  const uint64_t get_ns = g_core.clock.now_ns - start_ns;
  for (const TableOperation& operation : kTableOperations) {
    // The time of a fade is mostly waiting for retraces, so it is no multiple of the cost of an
    // entry.
    if (operation.run == FadeToBlack || operation.run == FadeToSaved) continue;  // paced by retrace
    SCOPED_TRACE(operation.name);
    SetUp();
    start_ns = g_core.clock.now_ns;
    operation.run();
    // Entries 0..254 make 255 calls. The equality is exact, so clocked work outside those calls
    // would break it. SavePalette reads the DAC and is measured against GetColor, the others
    // against SetColor.
    EXPECT_EQ(g_core.clock.now_ns - start_ns, 255 * (operation.run == SavePalette ? get_ns : set_ns));
  }
}

}  // namespace
