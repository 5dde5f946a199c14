// The devices act on the state they are handed, and on nothing else: each case drives a device
// on state of its own beside the powered-on machine, and checks both.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "pc/model/clock.h"
#include "pc/model/dos_runtime.h"
#include "pc/model/keyboard.h"
#include "pc/model/machine.h"
#include "pc/model/machine_time.h"
#include "pc/model/memory.h"
#include "pc/model/vga.h"
#include "pc/model/video_bios.h"
#include "tests/support/test_machine.h"

namespace {

constexpr int kRefresh = static_cast<int>(EventSource::kRefresh);
constexpr int kKeyboard = static_cast<int>(EventSource::kKeyboard);

class DeviceStateTest : public testing::Test {
 protected:
  void SetUp() override { PowerOnForTest(); }
};

TEST_F(DeviceStateTest, TheVgaShowsTheMemoryAndDacItIsGivenAndSchedulesItsRefreshOnItsOwnClock) {
  const uint64_t machine_refresh_ns = g_machine.clock.event_ns[kRefresh];
  const DacEntry machine_entry = g_machine.vga.dac[7];
  auto vga = std::make_unique<VgaState>();
  std::vector<uint8_t> memory(kMemorySize, 0);
  ClockState clock;
  clock.now_ns = 5000;
  VgaSetMode(*vga, VideoMode::kGraphics320x200, nullptr);
  VgaRestartFrame(*vga, clock);
  EXPECT_EQ(clock.event_ns[kRefresh], vga->next_refresh_ns);
  EXPECT_GT(vga->next_refresh_ns, clock.now_ns);

  VgaOut(*vga, memory.data(), clock.now_ns, 0x3C8, 7);
  for (const uint8_t component : {10, 20, 30}) VgaOut(*vga, memory.data(), clock.now_ns, 0x3C9, component);
  memory[kGraphicsMemoryStart + 320 * 199 + 319] = 7;  // the last pixel
  clock.now_ns = vga->next_refresh_ns;
  const Frame& frame = VgaRefresh(*vga, memory.data(), clock);

  EXPECT_EQ(frame.width, 320);
  EXPECT_EQ(frame.pixels[320 * 199 + 319], 7);
  EXPECT_EQ(frame.pixels[0], 0);
  EXPECT_EQ(frame.dac[7 * 3], 10);
  EXPECT_EQ(frame.dac[7 * 3 + 1], 20);
  EXPECT_EQ(frame.dac[7 * 3 + 2], 30);
  EXPECT_EQ(clock.event_ns[kRefresh], vga->next_refresh_ns);
  EXPECT_GT(vga->next_refresh_ns, frame.time_ns);
  // The machine's adapter and clock are as they were.
  EXPECT_EQ(g_machine.clock.event_ns[kRefresh], machine_refresh_ns);
  EXPECT_EQ(g_machine.vga.dac[7].red, machine_entry.red);
  EXPECT_EQ(g_machine.vga.mode, VideoMode::kText80x25);
}

TEST_F(DeviceStateTest, TheKeyboardQueuesRepeatsAndBuffersOnItsOwnStateAndClock) {
  auto keyboard = std::make_unique<KeyboardState>();
  ClockState clock;
  clock.now_ns = 1000;
  ASSERT_TRUE(ScheduleKeyEvent(*keyboard, clock, {0, Key::kA, true}));  // before now: taken now
  EXPECT_EQ(clock.event_ns[kKeyboard], 1000u);
  EXPECT_EQ(KeyboardNextEventNs(*keyboard), 1000u);

  RunDueKeyboardEvents(*keyboard, clock, 1000);
  EXPECT_EQ(KeyboardIn(*keyboard, 0x60), 0x1E);
  EXPECT_EQ(clock.event_ns[kKeyboard], 1000 + kTypematicDelayNs);  // the first repeat
  RunDueKeyboardEvents(*keyboard, clock, 1000 + kTypematicDelayNs + kTypematicPeriodNs);
  std::vector<uint16_t> keys;
  while (BiosKeyAvailable(*keyboard)) keys.push_back(BiosTakeKey(*keyboard));
  EXPECT_EQ(keys, (std::vector<uint16_t>{0x1E61, 0x1E61, 0x1E61}));

  EXPECT_FALSE(BiosKeyAvailable());
  EXPECT_EQ(g_machine.clock.event_ns[kKeyboard], UINT64_MAX);
}

// First fit over a heap of its own: a freed gap is taken again by a block that fits in it,
// and a block that fits nowhere is refused.
TEST_F(DeviceStateTest, TheDosHeapTakesTheLowestGapThatFitsInTheStateItIsGiven) {
  DosState dos;
  DosReset(dos, 128);  // the heap runs from 1000h to 2000h
  uint16_t first = 0, second = 0, again = 0, too_big = 0;
  ASSERT_TRUE(DosHeapAllocate(dos, 0x8000, first));
  ASSERT_TRUE(DosHeapAllocate(dos, 0x4000, second));
  EXPECT_EQ(first, kHeapStartSegment);
  EXPECT_EQ(second, kHeapStartSegment + 0x800);
  ASSERT_TRUE(DosHeapFree(dos, first, 0x8000));
  EXPECT_FALSE(DosHeapFree(dos, first, 0x8000));  // already given back
  ASSERT_TRUE(DosHeapAllocate(dos, 0x1000, again));
  EXPECT_EQ(again, kHeapStartSegment);
  EXPECT_FALSE(DosHeapAllocate(dos, 0x8000, too_big));  // the gap left is 700h paragraphs
  EXPECT_EQ(g_machine.dos.block_count, 0);
}

TEST_F(DeviceStateTest, TheVideoBiosWritesTheMachineItIsGivenAndSpendsThatMachinesTime) {
  const uint64_t machine_now_ns = g_machine.clock.now_ns;
  const uint8_t machine_cell = g_machine.memory[kTextMemoryStart];
  auto other_core = std::make_unique<MachineCore>();
  auto other = std::make_unique<Machine>(*other_core);
  ResetMemory(other->memory, kBuiltInRomFont.bytes, kBuiltInRomFont8x8.bytes);
  other->video_bios.rom_font = &other->memory[LinearAddress(kVideoBiosSegment, kRomFont8x16Offset)];
  ClockSetSpeed(other->clock, 1000000, 500000, 100);  // half a microsecond a byte
  VideoBiosSetMode(*other, 0x03);
  // The text memory from B800h to C000h cleared at the bus's pace, then the display restarted.
  const uint64_t after_mode_set_ns = other->clock.now_ns;
  EXPECT_EQ(after_mode_set_ns, 0x8000u * 500);
  EXPECT_EQ(other->clock.event_ns[kRefresh], other->vga.next_refresh_ns);

  VideoBiosTeletype(*other, 'Q', 0x1E);
  EXPECT_EQ(other->memory[kTextMemoryStart], 'Q');
  EXPECT_EQ(other->memory[kTextMemoryStart + 1], 0x1E);
  EXPECT_EQ(other->video_bios.cursor_column, 1);
  EXPECT_EQ(other->clock.now_ns, after_mode_set_ns + 2 * 500);  // two bytes of bus time
  EXPECT_EQ(VideoBiosAttributeAtCursor(other->video_bios, other->memory), 0x07);

  const uint64_t machine_refreshes = g_machine.vga.refresh_count;
  AdvanceClockTo(*other, other->vga.next_refresh_ns);
  EXPECT_EQ(other->vga.refresh_count, 1u);
  // The beam had begun line 0 at the mode set, before the store: it shows the cleared cell
  // (paper of attribute 07h). Line 1 shows the blank top rows of the glyph on blue paper.
  EXPECT_EQ(other->vga.frames[0].pixels[0], 0x00);
  EXPECT_EQ(other->vga.frames[0].pixels[720], 0x01);

  EXPECT_EQ(g_machine.memory[kTextMemoryStart], machine_cell);
  EXPECT_EQ(g_machine.clock.now_ns, machine_now_ns);
  EXPECT_EQ(g_machine.vga.refresh_count, machine_refreshes);
}

}  // namespace
