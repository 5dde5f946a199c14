// The DOS runtime, each case a small program run on the machine: console output, Ctrl-Break,
// run-time errors, the heap, the blocking key read and the run's time limit.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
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

// Runs small programs on an emulated machine and checks the RunResult together with what they
// leave on the screen, in the host's console record and in the machine. The programs capture
// nothing, so they pass data through globals and static locals, which must be set or cleared
// before the run. RunProgram comes back when the program has ended, so key events are scheduled
// ahead of it. A flag set after a call tells whether the program got past that call.
constexpr uint64_t kMs = 1000000;

// Data the test programs hand back (they are plain functions).
uint64_t g_time_after_ns = 0;
// Stays false when an earlier call ended the program, which is what the error, break and exit
// tests look for.
bool g_reached_end = false;
// Segments of the blocks taken from the heap; 0 means that the allocation did not return.
uint16_t g_segments[2] = {};

void ResetProgramData() {
  g_time_after_ns = 0;
  g_reached_end = false;
  g_segments[0] = g_segments[1] = 0;
}

class DosRuntimeTest : public testing::Test {
 protected:
  void SetUp() override {
    host_ = &PowerOnForTest();
    ResetProgramData();
  }

  // The host of the power-on in SetUp. A test that powers on again takes the reference from that
  // later call instead.
  RecordingHost* host_ = nullptr;
};

// A text row is 80 cells of two bytes, character then attribute, so row 1 starts at byte 160 and
// 160 + 1 is the attribute of its first cell.
TEST_F(DosRuntimeTest, TextGoesToTheCursorInTheAttributeFoundThereAtStart) {
  // Power-on leaves the cursor at row 1, column 0.
  PokeByte(kTextSegment, 160 + 1, 0x1E);
  const RunResult result = RunProgram([] {
    WriteText(Text("Hi"));
    // Byte 160 + 5 is the attribute of column 2, where the cursor stands after "Hi". The "!!" must
    // still come out in 1Eh.
    PokeByte(kTextSegment, 160 + 5, 0x4F);  // a later attribute under the cursor changes nothing
    WriteText(Text("!!"));
  });
  EXPECT_EQ(result.end, RunEnd::kExited);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(TextRow(1), "Hi!!");
  for (int column = 0; column < 4; ++column) EXPECT_EQ(TextAttribute(1, column), 0x1E) << "column " << column;
  EXPECT_EQ(TextAttribute(1, 4), 0x07);
  EXPECT_EQ(g_machine.video_bios.cursor_row, 1);
  EXPECT_EQ(g_machine.video_bios.cursor_column, 4);
  // The CRTC counts cells, not bytes: row 1, column 4 is 80 + 4 = 84.
  EXPECT_EQ(CrtcCursorAddress(), 80 + 4);
  EXPECT_EQ(host_->console, "Hi!!");
}

TEST_F(DosRuntimeTest, EveryByteIsACharacterExceptTheLineEnd) {
  // Static, so that the program below can use it without a capture.
  static const uint8_t kBytes[] = {'A', 0x00, 0x01, 0xC4, 0xFF, 'B'};
  RunProgram([] {
    WriteText(Text(kBytes, sizeof kBytes));
    WriteLineEnd();
    WriteText(Text("C"));
  });
  for (int column = 0; column < 6; ++column) EXPECT_EQ(TextCharacter(1, column), kBytes[column]) << column;
  EXPECT_EQ(TextRow(2), "C");
  // The explicit length of 9 keeps the zero byte from ending the string. The literal is split
  // because "\xFFB" would be read as one longer hex escape.
  EXPECT_EQ(host_->console, std::string("A\x00\x01\xC4\xFF"
                                        "B\r\nC",
                                        9));
}

TEST_F(DosRuntimeTest, TheScreenScrollsUpAtTheBottom) {
  RunProgram([] {
    for (int line = 1; line <= 30; ++line) {
      const uint8_t digits[] = {
          'L', 'i', 'n', 'e', ' ', static_cast<uint8_t>('0' + line / 10), static_cast<uint8_t>('0' + line % 10)};
      if (line > 1) WriteLineEnd();
      WriteText(Text(digits, sizeof digits));
    }
  });
  // The prompt and lines 1 to 5 have scrolled away; line 30 is on the last row.
  for (int row = 0; row < 25; ++row) {
    const int line = row + 6;
    EXPECT_EQ(TextRow(row), "Line " + std::to_string(line / 10) + std::to_string(line % 10)) << "row " << row;
  }
  EXPECT_EQ(g_machine.video_bios.cursor_row, 24);
  EXPECT_EQ(g_machine.video_bios.cursor_column, 7);
}

TEST_F(DosRuntimeTest, ALineEndOnTheLastRowScrollsInABlankRow) {
  RunProgram([] {
    // From row 1, 23 line ends reach row 24 and the 24th scrolls. The text is thus written on the
    // last row, and the line end after it lifts it to row 23.
    for (int line = 0; line < 24; ++line) WriteLineEnd();
    WriteText(Text("last"));
    WriteLineEnd();
  });
  EXPECT_EQ(TextRow(23), "last");
  EXPECT_EQ(TextRow(24), "");
  EXPECT_EQ(g_machine.video_bios.cursor_row, 24);
  EXPECT_EQ(g_machine.video_bios.cursor_column, 0);
}

// How the program uses the console after the break was noted.
struct BreakCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table must not capture.
  void (*program)();
};

void PrintTo(const BreakCase& c, std::ostream* out) { *out << c.name; }

// Busy for 100 ms (the break comes at 50 ms), then a console call.
void BusyLoop() {
  while (g_core.clock.now_ns < 100 * kMs) (void)In(0x3DA);
  // Set before the console call, so it shows that the break at 50 ms did not cut the loop short.
  g_reached_end = true;
}

// Each program makes a different console call first after the loop. The "after" text must not
// appear, since that first call has to end the program.
const BreakCase kBreakCases[] = {
    {"ReadKey",
     [] {
       BusyLoop();
       (void)ReadKey();
       WriteText(Text("after"));
     }},
    {"WriteText",
     [] {
       BusyLoop();
       WriteText(Text("after"));
     }},
    {"WriteLineEnd",
     [] {
       BusyLoop();
       WriteLineEnd();
       WriteText(Text("after"));
     }},
};

class CtrlBreakTest : public DosRuntimeTest, public testing::WithParamInterface<BreakCase> {};

TEST_P(CtrlBreakTest, ABreakDuringABusyLoopEndsTheProgramAtTheNextConsoleCall) {
  ScheduleKeyEvent({50 * kMs, Key::kCtrlBreak, true});
  ScheduleKeyEvent({51 * kMs, Key::kCtrlBreak, false});
  const RunResult result = RunProgram(GetParam().program);
  EXPECT_TRUE(g_reached_end) << "the busy loop runs on after the break";
  EXPECT_EQ(result.end, RunEnd::kExited);
  // A break counts as an ordinary exit with status 255, not as a separate kind of end.
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(host_->console, "^C\r\n");
  EXPECT_EQ(TextRow(1), "^C");
  // "^C" goes on row 1, and its line end puts the cursor at the start of row 2.
  EXPECT_EQ(g_machine.video_bios.cursor_row, 2);
  EXPECT_EQ(g_machine.video_bios.cursor_column, 0);
}

INSTANTIATE_TEST_SUITE_P(ConsoleCalls, CtrlBreakTest, testing::ValuesIn(kBreakCases),
                         [](const testing::TestParamInfo<BreakCase>& info) { return info.param.name; });

TEST_F(DosRuntimeTest, ABreakWhileWaitingForAKeyEndsTheProgramAtOnce) {
  ScheduleKeyEvent({200 * kMs, Key::kCtrlBreak, true});
  const RunResult result = RunProgram([] {
    (void)ReadKey();
    g_reached_end = true;
  });
  EXPECT_FALSE(g_reached_end);
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(host_->console, "^C\r\n");
  // The wait itself is cut short: the run ends less than 1 ms after the break at 200 ms.
  EXPECT_GE(result.time_ns, 200 * kMs);
  EXPECT_LT(result.time_ns, 201 * kMs);
}

struct RunErrorCase {
  uint8_t code;
  const char* line;
};

TEST_F(DosRuntimeTest, ARunTimeErrorWritesOneLineAndExitsWithItsCode) {
  // The code is written in three digits with leading zeros: 42 gives 042 and 4 gives 004.
  const RunErrorCase cases[] = {
      {203, "Runtime error 203 at Place.\r\n"},
      {204, "Runtime error 204 at Place.\r\n"},
      {42, "Runtime error 042 at Place.\r\n"},
      {4, "Runtime error 004 at Place.\r\n"},
  };
  static uint8_t code;
  for (const RunErrorCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << int{c.code});
    // A fresh machine for each case, so the console record starts empty and the message falls on
    // row 1 again.
    RecordingHost& host = PowerOnForTest();
    code = c.code;
    const RunResult result = RunProgram([] {
      RunError(code, Text("Place"));
      g_reached_end = true;
    });
    EXPECT_FALSE(g_reached_end);
    EXPECT_EQ(result.end, RunEnd::kExited);
    EXPECT_EQ(result.status, c.code);
    EXPECT_EQ(host.console, c.line);
    std::string on_screen(c.line);
    // Drops the "\r\n", which the console record contains but the screen row does not.
    on_screen.resize(on_screen.size() - 2);
    EXPECT_EQ(TextRow(1), on_screen);
  }
}

// The error line itself is drawn in the first text row (8 pixel rows); the picture below
// stays as the program left it.
constexpr uint16_t kPixelBelowTheLine = 100 * 320 + 100;

// Offset 100 * 320 + 100 = 32100 is column 100 of pixel row 100, well clear of the message.
TEST_F(DosRuntimeTest, ARunTimeErrorLeavesTheVideoModeAsItIs) {
  const RunResult result = RunProgram([] {
    BiosSetVideoMode(0x13);
    PokeByte(0xA000, kPixelBelowTheLine, 15);
    RunError(203, Text("Drawing"));
  });
  EXPECT_EQ(result.status, 203);
  EXPECT_EQ(host_->console, "Runtime error 203 at Drawing.\r\n");
  // The adapter and the video BIOS each hold a mode, and both must still be the graphics mode.
  EXPECT_EQ(g_machine.vga.mode, VideoMode::kGraphics320x200);
  EXPECT_EQ(g_machine.video_bios.mode, 0x13);
  EXPECT_EQ(PeekByte(0xA000, kPixelBelowTheLine), 15);
}

struct HeapCase {
  uint32_t conventional_memory_kb;
  bool second_block_fits;
};

void PrintTo(const HeapCase& c, std::ostream* out) {
  *out << c.conventional_memory_kb << " KB, second block " << (c.second_block_fits ? "fits" : "does not fit");
}

class HeapTest : public testing::TestWithParam<HeapCase> {};

// Fills each block to its end, 16000 dwords being 64000 bytes, with its own pattern so that an
// overlap can be seen. If the second allocation fails, the program ends there and the flag stays
// false.
void TakeTwoScreens() {
  g_segments[0] = HeapAllocate(64000, Text("FirstBlock"));
  FillDwords(g_segments[0], 0, 0x11111111, 16000);
  g_segments[1] = HeapAllocate(64000, Text("SecondBlock"));
  FillDwords(g_segments[1], 0, 0x22222222, 16000);
  g_reached_end = true;
}

TEST_P(HeapTest, TwoScreenBlocksFitOnlyWhenThereIsMemoryForThem) {
  MachineConfig config;
  config.conventional_memory_kb = GetParam().conventional_memory_kb;
  RecordingHost& host = PowerOnForTest(config);
  // This suite does not use the DosRuntimeTest fixture, so it clears the globals itself; values
  // left from an earlier case would otherwise pass for this one's.
  ResetProgramData();
  const RunResult result = RunProgram(TakeTwoScreens);
  ASSERT_NE(g_segments[0], 0);
  const uint32_t memory_end = GetParam().conventional_memory_kb * 1024;
  // A segment counts units of 16 bytes, so this is the address just past the block.
  EXPECT_LE(g_segments[0] * 16u + 64000u, memory_end);
  if (GetParam().second_block_fits) {
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(g_reached_end);
    EXPECT_LE(g_segments[1] * 16u + 64000u, memory_end);
    // The blocks do not overlap: each keeps its own contents.
    for (uint16_t offset : {0, 1000, 63999}) {
      // Offset 63999 is the last byte of a block. If the blocks overlapped, the later fill with
      // 22h would show up in the first one.
      EXPECT_EQ(PeekByte(g_segments[0], offset), 0x11) << offset;
      EXPECT_EQ(PeekByte(g_segments[1], offset), 0x22) << offset;
    }
  } else {
    EXPECT_EQ(result.status, 203);
    EXPECT_FALSE(g_reached_end);
    EXPECT_EQ(host.console, "Runtime error 203 at SecondBlock.\r\n");
  }
}

// With 128 KB the heap runs from segment 1000h to 2000h, 65536 bytes, so one block leaves 1536 and
// the second is refused. With 256 KB it has 196608 bytes, and the 128000 of both fit.
INSTANTIATE_TEST_SUITE_P(MemorySizes, HeapTest,
                         testing::Values(HeapCase{128, false}, HeapCase{256, true}, HeapCase{640, true}),
                         [](const testing::TestParamInfo<HeapCase>& info) {
                           return std::to_string(info.param.conventional_memory_kb) + "KB";
                         });

TEST(HeapReuseTest, ABlockGivenBackCanBeTakenAgain) {
  MachineConfig config;
  config.conventional_memory_kb = 128;
  PowerOnForTest(config);
  ResetProgramData();
  const RunResult result = RunProgram([] {
    // There is room for one such block at a time, so the second and third rounds succeed only if
    // the free before them gave the space back.
    for (int round = 0; round < 3; ++round) {
      g_segments[0] = HeapAllocate(64000, Text("Take"));
      HeapFree(g_segments[0], 64000, Text("Give"));
    }
    g_reached_end = true;
  });
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(g_reached_end);
}

struct BadFreeCase {
  const char* name;
  void (*program)();
};

void PrintTo(const BadFreeCase& c, std::ostream* out) { *out << c.name; }

// In each case the call that must fail is the one labelled "Release". The error line therefore
// shows that the calls before it went through.
const BadFreeCase kBadFreeCases[] = {
    {"NeverTaken", [] { HeapFree(0x5000, 64000, Text("Release")); }},
    {"GivenBackTwice",
     [] {
       const uint16_t segment = HeapAllocate(64000, Text("Take"));
       HeapFree(segment, 64000, Text("First"));
       HeapFree(segment, 64000, Text("Release"));
     }},
    {"WrongSegment",
     [] {
       const uint16_t segment = HeapAllocate(64000, Text("Take"));
       // One segment further is 16 bytes into a block that is taken: a free must name the block's
       // start, not just an address inside it.
       HeapFree(static_cast<uint16_t>(segment + 1), 64000, Text("Release"));
     }},
};

class BadFreeTest : public DosRuntimeTest, public testing::WithParamInterface<BadFreeCase> {};

TEST_P(BadFreeTest, GivingBackABlockNotTakenIsRunTimeError204) {
  const RunResult result = RunProgram(GetParam().program);
  EXPECT_EQ(result.end, RunEnd::kExited);
  EXPECT_EQ(result.status, 204);
  EXPECT_EQ(host_->console, "Runtime error 204 at Release.\r\n");
}

INSTANTIATE_TEST_SUITE_P(Blocks, BadFreeTest, testing::ValuesIn(kBadFreeCases),
                         [](const testing::TestParamInfo<BadFreeCase>& info) { return info.param.name; });

TEST_F(DosRuntimeTest, ReadKeyWaitsForTheKeyAndReturnsAtItsTime) {
  ScheduleKeyEvent({250 * kMs, Key::kX, true});
  ScheduleKeyEvent({260 * kMs, Key::kX, false});
  static uint8_t key;
  const RunResult result = RunProgram([] {
    key = ReadKey();
    g_time_after_ns = g_core.clock.now_ns;
  });
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(key, 'x');
  EXPECT_GE(g_time_after_ns, 250 * kMs);
  // ReadKey may return no more than a microsecond after the key, so it has to wake at the event
  // and not at the next refresh.
  EXPECT_LT(g_time_after_ns, 250 * kMs + 1000);
  // At about 70 refreshes a second, 250 ms holds some 17 of them.
  EXPECT_GT(host_->refresh_times_ns.size(), 15u) << "the display runs on while the program waits";
}

struct EndCase {
  const char* name;
  void (*program)();
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

// Neither program ends by itself: no key is scheduled for the first, and the second loops without
// an exit. One waits inside a call, the other keeps making calls, and the limit must stop both.
const EndCase kWaitingPrograms[] = {
    {"WaitingForAKey", [] { (void)ReadKey(); }},
    {"PollingForRetrace",
     [] {
       for (;;) (void)In(0x3DA);
     }},
};

class TimeLimitTest : public testing::TestWithParam<EndCase> {};

TEST_P(TimeLimitTest, TheTimeLimitEndsAProgramThatWaitsOn) {
  MachineConfig config;
  config.time_limit_ns = 1000 * kMs;
  PowerOnForTest(config);
  const RunResult result = RunProgram(GetParam().program);
  EXPECT_EQ(result.end, RunEnd::kTimeLimit);
  EXPECT_GE(result.time_ns, 1000 * kMs);
  // The run may pass the limit by less than 2 microseconds, so the limit has to take effect within
  // the wait or the loop.
  EXPECT_LT(result.time_ns, 1000 * kMs + 2000);
}

INSTANTIATE_TEST_SUITE_P(Programs, TimeLimitTest, testing::ValuesIn(kWaitingPrograms),
                         [](const testing::TestParamInfo<EndCase>& info) { return info.param.name; });

TEST_F(DosRuntimeTest, AProgramEndsWithItsExitCodeOrZeroWhenItReturns) {
  // Both programs run on the same powered-on machine, so the second also shows that a run can
  // follow a finished one.
  const RunResult returned = RunProgram([] {});
  EXPECT_EQ(returned.end, RunEnd::kExited);
  EXPECT_EQ(returned.status, 0);
  const RunResult exited = RunProgram([] {
    ExitProgram(7);
    g_reached_end = true;
  });
  EXPECT_FALSE(g_reached_end);
  EXPECT_EQ(exited.end, RunEnd::kExited);
  EXPECT_EQ(exited.status, 7);
}

}  // namespace
