// The intro's two heap blocks: taken at start-up, returned at the end, and the run-time
// error when memory is short.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "intro/intro.h"
#include "pc/model/dos_runtime.h"
#include "tests/support/test_machine.h"

namespace {

constexpr uint16_t kBlockParagraphs = 64000 / 16;

struct MemoryCase {
  uint32_t memory_kb;
  int exit_code;
  bool height_map_taken;
  bool frame_buffer_taken;
};

// With 128 KB the first block fits and the second does not; with 64 KB neither does.
TEST(SurfacesTest, AllocationAndShortMemory) {
  const MemoryCase cases[] = {
      {640, 0, true, true},
      {128, 203, true, false},
      {64, 203, false, false},
  };
  for (const MemoryCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.memory_kb << " KB");
    MachineConfig config;
    config.conventional_memory_kb = c.memory_kb;
    RecordingHost& host = PowerOnForTest(config);
    HeightMap = 0;
    FrameBuffer = 0;
    const RunResult result = RunProgram([] { AllocateSurfaces(); });
    EXPECT_EQ(result.end, RunEnd::kExited);
    EXPECT_EQ(result.status, c.exit_code);
    EXPECT_EQ(HeightMap != 0, c.height_map_taken);
    EXPECT_EQ(FrameBuffer != 0, c.frame_buffer_taken);
    if (c.exit_code == 0) {
      EXPECT_EQ(host.console, "");
      EXPECT_GE(FrameBuffer > HeightMap ? FrameBuffer - HeightMap : HeightMap - FrameBuffer, kBlockParagraphs)
          << "the two blocks overlap";
      EXPECT_LE(std::max(HeightMap, FrameBuffer) + kBlockParagraphs, 0xA000) << "a block reaches past 640 KB";
    } else {
      EXPECT_EQ(host.console.rfind("Runtime error 203 at ", 0), 0u) << host.console;
      EXPECT_EQ(host.console.substr(host.console.size() - 3), ".\r\n") << host.console;
    }
  }
}

// Both blocks go back: the heap is empty again and a second start-up gets the same blocks.
TEST(SurfacesTest, FreeSurfacesReturnsBothBlocks) {
  PowerOnForTest();
  const RunResult result = RunProgram([] {
    AllocateSurfaces();
    const Surface height_map = HeightMap;
    const Surface frame_buffer = FrameBuffer;
    FreeSurfaces();
    if (g_machine.dos.block_count != 0) ExitProgram(1);
    AllocateSurfaces();
    if (HeightMap != height_map || FrameBuffer != frame_buffer) ExitProgram(2);
    FreeSurfaces();
  });
  // 204: a block returned with another segment or size; 1: blocks still taken; 2: other
  // blocks the second time.
  EXPECT_EQ(result.status, 0);
}

}  // namespace
