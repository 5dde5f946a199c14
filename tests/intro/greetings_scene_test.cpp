// The greetings composition and the greetings palette targets.
#include <gtest/gtest.h>

#include <cstring>

#include "pc/model/vga.h"
#include "tests/intro/scene_fixture.h"
#include "tests/support/scene_palettes.h"

namespace {

// Rebuilds the greetings scene in scratch surfaces from a reference noise sequence and compares
// the bytes and the final seed with what ComposeGreetingsScene leaves in HeightMap and
// FrameBuffer. The rebuild and the program must draw their random numbers in the same order, since
// one extra draw shifts the noise after it. The other tests count those draws, check that
// composing leaves the DAC untouched, and follow the palette from its targets in SavedPalette to
// the DAC after RestorePalette.
constexpr uint16_t kReliefNoiseFirst = 8000, kReliefNoiseLast = 52800;

void DrawGreetingsCaptions(Surface surface) {
  DrawText(10, 5, 63, 1, 1, Text("Greetz flyes to:         "), surface);
  DrawText(10, 170, 63, 1, 1, Text("sorry if I forgot somebody =("), surface);
}

void DrawGreetingsRelief(Surface surface) {
  DrawText(20, 30, 64, 2, 2, Text("Q-ZOL KWV FYB ZMP"), surface);
  DrawText(20, 60, 64, 2, 2, Text("JXO WUD YKC XNE QA"), surface);
  DrawText(20, 90, 64, 2, 2, Text("ZOV KYP LUMBRAX"), surface);
  DrawText(20, 120, 64, 2, 2, Text("QUARVELLO OXJ"), surface);
}

// The bands get their noise on the cleared surface, and the captions go over it.
void ComposeReferenceGreetings(ReferenceNoise& noise) {
  // ReferenceFill writes only where it finds zero, so bytes left by the previous seed's rebuild
  // would keep their value and draw no number.
  ClearSurface(kScratchHeightMap, 0);
  ClearSurface(kScratchFrameBuffer, 0);
  ReferenceFill(kScratchFrameBuffer, 320, 8000, 30, noise);
  ReferenceFill(kScratchFrameBuffer, 51200, 63640, 30, noise);
  DrawGreetingsCaptions(kScratchFrameBuffer);
  DrawBandLines(kScratchFrameBuffer);
  SmoothBands(kScratchFrameBuffer);
  DrawGreetingsRelief(kScratchHeightMap);
  // The text must be in place first: its nonzero pixels draw nothing, and the noise goes on from
  // where the two band fills stopped.
  ReferenceFill(kScratchHeightMap, kReliefNoiseFirst, kReliefNoiseLast, 20, noise);
  SmoothRelief(kScratchHeightMap);
}

using GreetingsSceneTest = SceneTest;

TEST_F(GreetingsSceneTest, SurfacesMatchAStepByStepRebuild) {
  for (const uint32_t seed : {0u, 123456789u}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    // Nonzero leftovers: if the program did not clear its surfaces, its fills would skip these
    // bytes and the seed would differ too.
    ClearSurface(HeightMap, 7);
    ClearSurface(FrameBuffer, 7);
    ReferenceNoise noise(seed);
    ComposeReferenceGreetings(noise);
    RandomSeed = seed;
    ComposeGreetingsScene();
    EXPECT_EQ(FirstDifference(ReadSurface(HeightMap), ReadSurface(kScratchHeightMap)), -1) << "HeightMap";
    EXPECT_EQ(FirstDifference(ReadSurface(FrameBuffer), ReadSurface(kScratchFrameBuffer)), -1) << "FrameBuffer";
    EXPECT_EQ(RandomSeed, noise.seed());
  }
}

// Every band byte draws (the bands are empty when they are filled); in the relief only
// the zero bytes around the text do, up to offset 52800.
TEST_F(GreetingsSceneTest, RandomDrawsOfTheFills) {
  ClearSurface(kScratchHeightMap, 0);
  DrawGreetingsRelief(kScratchHeightMap);
  // Counted before any noise is drawn, because a draw can itself yield 0 and would then be counted
  // as a gap.
  const uint32_t relief_draws = CountZeros(kScratchHeightMap, kReliefNoiseFirst, kReliefNoiseLast);
  // Both ends are included: 7681 + 12441 = 20122 draws.
  const uint32_t band_draws = (8000 - 320 + 1) + (63640 - 51200 + 1);
  ASSERT_LT(relief_draws, kReliefNoiseLast - kReliefNoiseFirst + 1u);
  ComposeGreetingsScene();
  ReferenceNoise noise;
  // Skip can draw with a bound of 1, since the bound scales the result and does not enter the
  // seed.
  noise.Skip(band_draws + relief_draws);
  EXPECT_EQ(RandomSeed, noise.seed());
}

TEST_F(GreetingsSceneTest, LeavesTheDacAlone) {
  for (int i = 0; i <= 255; ++i)
    g_machine.vga.dac[i] = {static_cast<uint8_t>(i % 64), 5, static_cast<uint8_t>(63 - i % 64)};
  DacEntry before[256];
  std::memcpy(before, g_machine.vga.dac, sizeof before);
  ComposeGreetingsScene();
  EXPECT_EQ(std::memcmp(before, g_machine.vga.dac, sizeof before), 0);
}

// The targets are written as stated, values above 63 included; entries 0 and 65..127 keep
// what the title palette left there.
TEST_F(GreetingsSceneTest, PaletteTargetsInSavedPalette) {
  for (PaletteEntry& entry : SavedPalette) entry = {11, 22, 33};
  PrepareGreetingsPalette();
  for (int i = 0; i <= 255; ++i) {
    SCOPED_TRACE(testing::Message() << "entry " << i);
    const Rgb saved{SavedPalette[i].red, SavedPalette[i].green, SavedPalette[i].blue};
    if (i == 0 || (i >= 65 && i <= 127)) {
      EXPECT_EQ(saved, (Rgb{11, 22, 33}));
    } else if (i <= 64) {
      // Entry 63 is (63, 63, 0), while entry 64 wraps round to black.
      EXPECT_EQ(saved, (Rgb{i % 64, i % 64, 0}));
    } else {
      EXPECT_EQ(saved, (Rgb{0, i / 2, 0}));
    }
  }
  EXPECT_EQ((Rgb{SavedPalette[255].red, SavedPalette[255].green, SavedPalette[255].blue}), (Rgb{0, 127, 0}));
}

// Restored, entries 128..254 show their low 6 bits; entry 255 never reaches the DAC.
TEST_F(GreetingsSceneTest, RestoredPaletteShowsTheGreetingsColours) {
  for (PaletteEntry& entry : SavedPalette) entry = {0, 0, 0};
  PrepareGreetingsPalette();
  for (DacEntry& entry : g_machine.vga.dac) entry = {9, 9, 9};
  // A green of 64 at entry 128 comes out as 0, and 127 at entry 254 as 63.
  RestorePalette();
  for (int i = 0; i <= 254; ++i) {
    if (!IsSceneEntry(i)) continue;
    EXPECT_EQ((Rgb{g_machine.vga.dac[i].red, g_machine.vga.dac[i].green, g_machine.vga.dac[i].blue}),
              ShownGreetingsColor(i))
        << "entry " << i;
  }
  EXPECT_EQ((Rgb{g_machine.vga.dac[255].red, g_machine.vga.dac[255].green, g_machine.vga.dac[255].blue}),
            (Rgb{9, 9, 9}));
}

}  // namespace
