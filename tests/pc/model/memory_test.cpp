// The address space: segment:offset addressing, the ROM, the ROM font service, the string
// moves and what stores to video memory cost.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pc/model/machine.h"
#include "pc/model/machine_time.h"
#include "pc/pc.h"
#include "tests/support/test_machine.h"

namespace {

class MemoryTest : public testing::Test {
 protected:
  void SetUp() override { PowerOnForTest(); }
};

struct FarAddress {
  uint16_t segment;
  uint16_t offset;
};

TEST_F(MemoryTest, EverySegmentAndOffsetReadsBackWhatWasStored) {
  const FarAddress addresses[] = {
      {0x0000, 0x0400}, {0x1000, 0x0000}, {0x9FFF, 0x000F},  // conventional memory
      {0xA000, 0x0000}, {0xA000, 0xFFFF}, {0xB800, 0x0F9F},  // video memory
      {0xC800, 0x0000}, {0xF000, 0xFFFF},                    // upper memory
      {0xFFFF, 0x0010}, {0xFFFF, 0xFFFF},                    // the high memory area
  };
  for (const FarAddress& a : addresses) {
    SCOPED_TRACE(testing::Message() << std::hex << a.segment << ":" << a.offset);
    // The two patterns are complements, so each bit is read back once as 0 and once as 1, and
    // leftover contents cannot pass for a store. FFFF:0010 is linear 100000h, the first byte past
    // 1 MiB, and FFFF:FFFF is 10FFEFh.
    PokeByte(a.segment, a.offset, 0x5A);
    EXPECT_EQ(PeekByte(a.segment, a.offset), 0x5A);
    PokeByte(a.segment, a.offset, 0xA5);
    EXPECT_EQ(PeekByte(a.segment, a.offset), 0xA5);
  }
}

TEST_F(MemoryTest, SegmentAndOffsetNameTheLinearAddressSegmentTimesSixteenPlusOffset) {
  // 12340h + 5 is 12345h, which is also 10000h + 2345h and 12000h + 345h. Likewise A0000h + 140h
  // is A0140h, the start of segment A014h.
  PokeByte(0x1234, 0x0005, 0x77);
  EXPECT_EQ(PeekByte(0x1000, 0x2345), 0x77);
  EXPECT_EQ(PeekByte(0x1234, 0x0005), PeekByte(0x1200, 0x0345));
  PokeByte(0xA000, 0x0140, 0x0C);
  EXPECT_EQ(PeekByte(0xA014, 0x0000), 0x0C);
}

TEST_F(MemoryTest, TheHighMemoryAreaDoesNotWrapToTheBottomOfMemory) {
  // Cut to twenty address bits, 10FFEFh would become 0FFEFh and 100000h would become 0, the two
  // addresses checked below. The zeros expected there also rely on that memory being clear after
  // PowerOnForTest.
  PokeByte(0xFFFF, 0xFFFF, 0x99);
  PokeByte(0xFFFF, 0x0010, 0x98);
  EXPECT_EQ(PeekByte(0x0000, 0xFFEF), 0x00);
  EXPECT_EQ(PeekByte(0x0000, 0x0000), 0x00);
}

TEST_F(MemoryTest, PokeWordStoresTheLowByteFirstAndWrapsInsideItsSegment) {
  PokeWord(0x2000, 0x0010, 0xBEEF);
  EXPECT_EQ(PeekByte(0x2000, 0x0010), 0xEF);
  EXPECT_EQ(PeekByte(0x2000, 0x0011), 0xBE);
  // The high byte belongs at offset 0000h of the same segment, linear 20000h, and not at 30000h,
  // the next linear address.
  PokeWord(0x2000, 0xFFFF, 0x1234);
  EXPECT_EQ(PeekByte(0x2000, 0xFFFF), 0x34);
  EXPECT_EQ(PeekByte(0x2000, 0x0000), 0x12);
  EXPECT_EQ(PeekByte(0x3000, 0x0000), 0x00) << "the store must not spill into the next 64 KiB";
}

TEST_F(MemoryTest, TheVideoBiosRomIgnoresStores) {
  struct RomCase {
    FarAddress at;
    // True where a store must leave the byte as it was. The cases bracket the ROM: C0000h and
    // C7FFFh keep their contents, while BFFFFh and C8000h, one byte outside on either side, take
    // the store.
    bool rom;
  };
  const RomCase cases[] = {
      {{0xBFFF, 0x000F}, false},                            // the last byte of text memory
      {{0xC000, 0x0000}, true},                             // the ROM signature
      {{0xC000, 0x3A00}, true},  {{0xC7FF, 0x000F}, true},  // the last ROM byte
      {{0xC800, 0x0000}, false},                            // upper memory after the ROM
  };
  for (const RomCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.at.segment << ":" << c.at.offset);
    const uint8_t before = PeekByte(c.at.segment, c.at.offset);
    // Flipping every bit makes the stored value differ from whatever the byte held, so an ignored
    // store and a completed one can always be told apart.
    const uint8_t stored = static_cast<uint8_t>(before ^ 0xFF);
    PokeByte(c.at.segment, c.at.offset, stored);
    EXPECT_EQ(PeekByte(c.at.segment, c.at.offset), c.rom ? before : stored);
  }
  EXPECT_EQ(PeekByte(0xC000, 0x0000), 0x55);
  EXPECT_EQ(PeekByte(0xC000, 0x0001), 0xAA);
}

TEST_F(MemoryTest, StringMovesIntoTheRomChangeNothingThereButStoreBesideIt) {
  std::vector<uint8_t> rom_before(32);
  for (uint16_t i = 0; i < 32; ++i) rom_before[i] = PeekByte(0xC000, i);
  // BFFF:0000 is linear BFFF0h, so bytes 0 to 15 lie in text memory and byte 16 is C000:0000.
  // Testing only the start address of a move would let its second half into the ROM.
  FillDwords(0xBFFF, 0x0000, 0x11223344, 8);  // 16 bytes of text memory, 16 of ROM
  // The shift picks the bytes of the dword from the lowest up: 44, 33, 22, 11, then 44 again.
  for (uint16_t i = 0; i < 16; ++i) EXPECT_EQ(PeekByte(0xBFFF, i), (0x11223344 >> (8 * (i % 4))) & 0xFF) << i;
  for (uint16_t i = 0; i < 32; ++i) EXPECT_EQ(PeekByte(0xC000, i), rom_before[i]) << i;
  FillDwords(0x2000, 0x0000, 0x01010101, 8);
  // The source comes first, then the destination, then the count in dwords. The source bytes are
  // all 01, unlike the 55 AA at the start of the ROM, so a copy that got through would show.
  CopyDwords(0x2000, 0x0000, 0xC000, 0x0000, 8);
  PokeWord(0xC000, 0x0010, 0xFFFF);
  for (uint16_t i = 0; i < 32; ++i) EXPECT_EQ(PeekByte(0xC000, i), rom_before[i]) << i;
}

TEST(RomFontTest, TheFontServiceNamesTheBuiltInFontInTheVideoBiosRom) {
  PowerOnForTest();
  uint16_t segment = 0, offset = 0;
  BiosGetRomFont8x16(segment, offset);
  EXPECT_EQ(segment, 0xC000);
  // 4096 bytes are 256 characters of 16 rows each. With an offset above F000h the 16-bit sum in
  // the loop would wrap to the start of the segment.
  ASSERT_LE(offset, 0x10000 - 4096) << "the font must lie inside its segment";
  for (int i = 0; i < 4096; ++i) {
    ASSERT_EQ(PeekByte(segment, static_cast<uint16_t>(offset + i)), kBuiltInRomFont.bytes[i]) << "byte " << i;
  }
}

TEST(RomFontTest, AConfiguredFontReplacesTheBuiltInOne) {
  static uint8_t font[4096];
  // Seven is odd, so the low byte takes all 256 values before it repeats: 3, 10 and so on to 255
  // at i = 36, then 6. A font placed a few bytes off therefore cannot match.
  for (int i = 0; i < 4096; ++i) font[i] = static_cast<uint8_t>(i * 7 + 3);
  MachineConfig config;
  config.rom_font_8x16 = font;
  PowerOnForTest(config);
  uint16_t segment = 0, offset = 0;
  BiosGetRomFont8x16(segment, offset);
  // A configured font is reached through the ROM segment too, and the bytes compared below are
  // read from there, not from the array.
  EXPECT_EQ(segment, 0xC000);
  for (int i = 0; i < 4096; ++i) {
    ASSERT_EQ(PeekByte(segment, static_cast<uint16_t>(offset + i)), font[i]) << "byte " << i;
  }
}

TEST_F(MemoryTest, FillDwordsRepeatsTheValueLowByteFirst) {
  // Three dwords cover 0100h to 010Bh, so these two guard bytes sit directly before and after the
  // fill.
  PokeByte(0x2000, 0x00FF, 0xEE);
  PokeByte(0x2000, 0x010C, 0xEE);
  FillDwords(0x2000, 0x0100, 0x44332211, 3);
  EXPECT_EQ(PeekByte(0x2000, 0x00FF), 0xEE);
  const uint8_t pattern[] = {0x11, 0x22, 0x33, 0x44};
  for (uint16_t i = 0; i < 12; ++i) EXPECT_EQ(PeekByte(0x2000, static_cast<uint16_t>(0x100 + i)), pattern[i % 4]) << i;
  EXPECT_EQ(PeekByte(0x2000, 0x010C), 0xEE);
}

TEST_F(MemoryTest, StringMovesOfNoDwordsStoreNothing) {
  PokeByte(0x2000, 0x0000, 0xEE);
  PokeByte(0x3000, 0x0000, 0xDD);
  // Neither the fill value 0 nor the source byte DD equals EE, so the one check at the end covers
  // both calls.
  FillDwords(0x2000, 0x0000, 0, 0);
  CopyDwords(0x3000, 0x0000, 0x2000, 0x0000, 0);
  EXPECT_EQ(PeekByte(0x2000, 0x0000), 0xEE);
}

TEST_F(MemoryTest, FillDwordsWrapsAtTheEndOfItsSegment) {
  // Of these sixteen bytes eight reach FFFFh and eight go on from 0000h. Eight is a multiple of
  // four, so the pattern starts afresh at the wrap and the same index serves both halves.
  FillDwords(0x2000, 0xFFF8, 0xA1B2C3D4, 4);
  const uint8_t pattern[] = {0xD4, 0xC3, 0xB2, 0xA1};
  for (uint16_t i = 0; i < 8; ++i) {
    EXPECT_EQ(PeekByte(0x2000, static_cast<uint16_t>(0xFFF8 + i)), pattern[i % 4]) << i;
    EXPECT_EQ(PeekByte(0x2000, i), pattern[i % 4]) << i;
  }
  EXPECT_EQ(PeekByte(0x3000, 0x0000), 0x00) << "the fill must not run on into the next 64 KiB";
}

TEST_F(MemoryTest, CopyDwordsMovesBetweenSegments) {
  // The values 1 to 64 leave out 0, so a byte that was not copied cannot pass in cleared memory.
  // The sixteen dwords fill 0100h to 013Fh, and 0140h must stay 0.
  for (uint16_t i = 0; i < 64; ++i) PokeByte(0x2000, i, static_cast<uint8_t>(i + 1));
  CopyDwords(0x2000, 0x0000, 0x5000, 0x0100, 16);
  for (uint16_t i = 0; i < 64; ++i) EXPECT_EQ(PeekByte(0x5000, static_cast<uint16_t>(0x100 + i)), i + 1) << i;
  EXPECT_EQ(PeekByte(0x5000, 0x0140), 0x00);
}

TEST_F(MemoryTest, CopyDwordsWrapsSourceAndDestinationInsideTheirSegments) {
  for (uint16_t i = 0; i < 8; ++i) PokeByte(0x2000, static_cast<uint16_t>(0xFFFC + i), static_cast<uint8_t>(0x10 + i));
  PokeByte(0x3000, 0x0000, 0xEE);  // follows 2000:FFFF in linear memory
  // The first dword ends at 2000:FFFF and the second comes from 2000:0000. A source that ran on in
  // linear memory would read EE from 3000:0000 where 14 is expected.
  CopyDwords(0x2000, 0xFFFC, 0x4000, 0x0000, 2);
  const uint8_t expected[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
  for (uint16_t i = 0; i < 8; ++i) EXPECT_EQ(PeekByte(0x4000, i), expected[i]) << "source wrap, byte " << i;

  // The block just copied is now the source, so this half depends on the first one having worked.
  CopyDwords(0x4000, 0x0000, 0x6000, 0xFFFC, 2);
  for (uint16_t i = 0; i < 8; ++i) {
    EXPECT_EQ(PeekByte(0x6000, static_cast<uint16_t>(0xFFFC + i)), expected[i]) << "destination wrap, byte " << i;
  }
  EXPECT_EQ(PeekByte(0x7000, 0x0000), 0x00) << "the copy must not run on into the next 64 KiB";
}

TEST_F(MemoryTest, CopyDwordsAscendsThroughOverlappingBlocks) {
  // Moving a block one dword up repeats its first dword, as rep movsd does.
  for (uint16_t i = 0; i < 4; ++i) PokeByte(0x2000, i, static_cast<uint8_t>(0x50 + i));
  // The dword at 0 is stored at 4 before the dword at 4 is read, so each step reads what the step
  // before it stored. Four moves spread 50 51 52 53 over twenty bytes. A move that allowed for the
  // overlap, as memmove does, would carry the old contents up instead.
  CopyDwords(0x2000, 0x0000, 0x2000, 0x0004, 4);
  for (uint16_t i = 0; i < 20; ++i) EXPECT_EQ(PeekByte(0x2000, i), 0x50 + i % 4) << i;
  // Moving it one dword down is an ordinary move.
  for (uint16_t i = 0; i < 20; ++i) PokeByte(0x3000, i, static_cast<uint8_t>(i));
  // The source lies above the destination, so each dword is read before a store reaches it: bytes
  // 4 to 19 land at 0 to 15.
  CopyDwords(0x3000, 0x0004, 0x3000, 0x0000, 4);
  for (uint16_t i = 0; i < 16; ++i) EXPECT_EQ(PeekByte(0x3000, i), i + 4) << i;
  // One byte up: each dword is read whole before it is stored, so the bytes of a dword are
  // not smeared as a byte-by-byte move would smear them.
  for (uint16_t i = 0; i < 12; ++i) PokeByte(0x4000, i, static_cast<uint8_t>(0x10 + i));
  CopyDwords(0x4000, 0x0000, 0x4000, 0x0001, 2);
  // The first move puts 10 11 12 13 at bytes 1 to 4. The second reads bytes 4 to 7, now 13 15 16
  // 17, and puts them at 5 to 8. The original 14 is lost, and bytes 9 to 11 keep 19 1A 1B. A
  // byte-by-byte move would leave 10 in all of bytes 0 to 8.
  const uint8_t expected[12] = {0x10, 0x10, 0x11, 0x12, 0x13, 0x13, 0x15, 0x16, 0x17, 0x19, 0x1A, 0x1B};
  for (uint16_t i = 0; i < 12; ++i) EXPECT_EQ(PeekByte(0x4000, i), expected[i]) << i;
}

struct StoreCostCase {
  const char* name;
  uint16_t segment;
  // Whether a store there is charged bus time on top of the CPU's cycles.
  bool video;
};

constexpr StoreCostCase kStoreCostCases[] = {
    {"graphics memory", 0xA000, true},
    {"conventional memory", 0x2000, false},
    {"upper memory", 0xD000, false},
};

// What stores cost on a machine of one cycle a nanosecond: the CPU's cycles (a rep movsd or
// rep stosd one a dword after the call's own cycles, a single store its own, when no program
// routine states their cost), and in video memory the bus time of each byte as well.
constexpr uint64_t kCallCycles(PlatformCall call) { return kDefaultCycles[static_cast<int>(call)]; }
struct BusCase {
  VideoBus bus;
  // Bus time of one stored byte in picoseconds: 222000 is 222 ns.
  uint64_t byte_ps;
};
constexpr BusCase kBusCases[] = {{VideoBus::kIsa, 222000}, {VideoBus::kPci, 15000}, {VideoBus::kNone, 0}};

TEST(MemoryCostTest, AScreenfulCopiedOrFilledCostsItsDwordsAndTheBusTimeOfVideoMemory) {
  for (const BusCase& bus : kBusCases) {
    // A cycle lasts one nanosecond on this machine, so cycles and bus time can be added without
    // conversion.
    MachineConfig config = NanosecondMachine();
    config.video_bus = bus.bus;
    PowerOnForTest(config);
    for (const StoreCostCase& c : kStoreCostCases) {
      SCOPED_TRACE(std::string(c.name) + " on the " + VideoBusOf(bus.bus).name + " bus");
      // Multiplying before dividing keeps the whole-number result exact. The 64000 bytes take
      // 14208000 ns on the ISA bus, 960000 ns on PCI and nothing on kNone.
      const uint64_t bus_ns = c.video ? 64000 * bus.byte_ps / 1000 : 0;
      const uint64_t copy_start = NowNs();
      // The source is conventional memory, so any bus time comes from the destination. The 16000
      // dwords are the 64000 bytes charged above.
      CopyDwords(0x5000, 0x0000, c.segment, 0x0000, 16000);
      EXPECT_EQ(NowNs() - copy_start, kCallCycles(PlatformCall::kCopyDwords) + 16000 + bus_ns);
      const uint64_t fill_start = NowNs();
      FillDwords(c.segment, 0x0000, 0, 16000);
      EXPECT_EQ(NowNs() - fill_start, kCallCycles(PlatformCall::kFillDwords) + 16000 + bus_ns);
    }
  }
}

// On the ISA bus, the default of today's adapters in these tests: 64000 stores take about one
// refresh. Reads cost the CPU alone, and the ROM ignores stores but not their cycles.
TEST(MemoryCostTest, SingleStoresCostTheirCyclesAndTheBusTimeOfVideoMemory) {
  PowerOnForTest(NanosecondMachine());
  const StoreCostCase cases[] = {
      {"graphics memory", 0xA000, true},
      {"text memory", 0xB800, true},
      {"conventional memory", 0x2000, false},
      {"the ROM", 0xC000, false},
  };
  for (const StoreCostCase& c : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t start = NowNs();
    for (uint16_t i = 0; i < 1000; ++i) PokeByte(c.segment, static_cast<uint16_t>(0x1000 + i), 1);
    // A thousand single stores to video memory add 222000 ns, the same 222 ns a byte that the
    // string moves pay on this bus.
    EXPECT_EQ(NowNs() - start, 1000 * kCallCycles(PlatformCall::kPokeByte) + (c.video ? 1000 * 222 : 0));
  }
  // The reads go to graphics memory because stores there do pay bus time, so a charge applied to
  // both directions would show.
  const uint64_t start = NowNs();
  for (uint16_t i = 0; i < 1000; ++i) (void)PeekByte(0xA000, i);
  EXPECT_EQ(NowNs() - start, 1000 * kCallCycles(PlatformCall::kPeekByte)) << "reads cost no bus time";
}

TEST_F(MemoryTest, ConstantTablesLieInMemoryAtAStableAddress) {
  // Seventeen values are given and the other 23 bytes are zero. Index 16, read again at the end of
  // the test, holds the last value given, 17.
  static const uint8_t kFirst[40] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
  static const uint8_t kSecond[3] = {0xAB, 0xCD, 0xEF};
  uint16_t first_segment = 0, first_offset = 0, second_segment = 0, second_offset = 0;
  ConstantAddress(kFirst, sizeof kFirst, first_segment, first_offset);
  ConstantAddress(kSecond, sizeof kSecond, second_segment, second_offset);
  for (uint16_t i = 0; i < sizeof kFirst; ++i) {
    EXPECT_EQ(PeekByte(first_segment, static_cast<uint16_t>(first_offset + i)), kFirst[i]) << i;
  }
  for (uint16_t i = 0; i < sizeof kSecond; ++i) {
    EXPECT_EQ(PeekByte(second_segment, static_cast<uint16_t>(second_offset + i)), kSecond[i]) << i;
  }
  uint16_t again_segment = 0, again_offset = 0;
  // Asking again for the same table must give the same address, or pointers a program already
  // holds would no longer agree with new ones.
  ConstantAddress(kFirst, sizeof kFirst, again_segment, again_offset);
  EXPECT_EQ(again_segment, first_segment);
  EXPECT_EQ(again_offset, first_offset);
  // Different segment and offset pairs can name the same byte, so the overlap check needs linear
  // addresses. Each range excludes its end, so tables that merely touch still pass.
  const uint32_t first_linear = first_segment * 16u + first_offset;
  const uint32_t second_linear = second_segment * 16u + second_offset;
  EXPECT_TRUE(first_linear + sizeof kFirst <= second_linear || second_linear + sizeof kSecond <= first_linear);
  // Heap blocks lie elsewhere: filling them leaves the tables intact.
  for (int block = 0; block < 2; ++block) {
    // HeapAllocate gives a segment, and the block is filled from offset 0000h. The 16000 dwords
    // cover all 64000 bytes with FF, a value that neither byte checked below holds.
    FillDwords(HeapAllocate(64000, Text("ConstantTablesTest")), 0x0000, 0xFFFFFFFF, 16000);
  }
  EXPECT_EQ(PeekByte(first_segment, static_cast<uint16_t>(first_offset + 16)), 17);
  EXPECT_EQ(PeekByte(second_segment, static_cast<uint16_t>(second_offset + 2)), 0xEF);
}

}  // namespace
