// The title composition: its texts, noise, smoothing and palette.
#include <gtest/gtest.h>

#include "pc/model/vga.h"
#include "tests/intro/scene_fixture.h"
#include "tests/support/scene_palettes.h"

namespace {

constexpr uint16_t kReliefNoiseFirst = 8000, kReliefNoiseLast = 51200;
constexpr uint16_t kTopBandFirst = 320, kTopBandLast = 8000;
constexpr uint16_t kBottomBandFirst = 51200, kBottomBandLast = 63640;

void DrawTitleRelief(Surface surface) {
  DrawText(60, 20, 64, 5, 5, Text("Pralk"), surface);
  DrawText(20, 90, 64, 3, 3, Text("and Veltrix"), surface);
  DrawText(120, 140, 64, 1, 1, Text("\xFE diskmag \xFE"), surface);
}

void DrawTitleBands(Surface surface) {
  DrawText(10, 5, 63, 1, 1, Text("Veskaron diskmag project"), surface);
  DrawText(10, 170, 63, 1, 1, Text("Intro coded by Morrbek"), surface);
  DrawBandLines(surface);
}

// The surfaces of a title composition rebuilt step by step in the scratch
// surfaces, with the noise as it stood before smoothing.
struct ReferenceTitle {
  std::vector<uint8_t> relief_noise;  // HeightMap right after its noise fill
  std::vector<uint8_t> band_noise;    // FrameBuffer right after its two noise fills
  std::vector<uint8_t> height_map;
  std::vector<uint8_t> frame_buffer;
};

ReferenceTitle ComposeReferenceTitle(ReferenceNoise& noise) {
  ReferenceTitle title;
  ClearSurface(kScratchHeightMap, 0);
  ClearSurface(kScratchFrameBuffer, 0);
  DrawTitleRelief(kScratchHeightMap);
  ReferenceFill(kScratchHeightMap, kReliefNoiseFirst, kReliefNoiseLast, 20, noise);
  title.relief_noise = ReadSurface(kScratchHeightMap);
  SmoothRelief(kScratchHeightMap);
  DrawTitleBands(kScratchFrameBuffer);
  ReferenceFill(kScratchFrameBuffer, kTopBandFirst, kTopBandLast, 30, noise);
  ReferenceFill(kScratchFrameBuffer, kBottomBandFirst, kBottomBandLast, 30, noise);
  title.band_noise = ReadSurface(kScratchFrameBuffer);
  SmoothBands(kScratchFrameBuffer);
  title.height_map = ReadSurface(kScratchHeightMap);
  title.frame_buffer = ReadSurface(kScratchFrameBuffer);
  return title;
}

void ExpectSurfacesEqual(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected, const char* what) {
  const long at = FirstDifference(actual, expected);
  EXPECT_EQ(at, -1) << what << " first differs at offset " << at << " (row " << at / 320 << ", column " << at % 320
                    << "): " << int(actual[at]) << " instead of " << int(expected[at]);
}

using TitleSceneTest = SceneTest;

TEST_F(TitleSceneTest, SurfacesMatchAStepByStepRebuild) {
  ReferenceNoise noise;
  const ReferenceTitle expected = ComposeReferenceTitle(noise);
  ComposeTitleScene();
  ExpectSurfacesEqual(ReadSurface(HeightMap), expected.height_map, "HeightMap");
  ExpectSurfacesEqual(ReadSurface(FrameBuffer), expected.frame_buffer, "FrameBuffer");
  EXPECT_EQ(RandomSeed, noise.seed());
}

// What the steps leave before smoothing, which the comparison above then pins
// on the program's surfaces.
TEST_F(TitleSceneTest, NoiseBeforeSmoothing) {
  ReferenceNoise noise;
  const ReferenceTitle title = ComposeReferenceTitle(noise);
  const uint8_t first_relief_noise[6] = {0, 0, 17, 4, 5, 13};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(title.relief_noise[8000 + i], first_relief_noise[i]) << "offset " << 8000 + i;
  for (int row : {24, 161}) {
    SCOPED_TRACE(testing::Message() << "row " << row);
    for (int x = 0; x <= 318; ++x) ASSERT_EQ(title.band_noise[row * 320 + x], 63) << "column " << x;
    EXPECT_LT(title.band_noise[row * 320 + 319], 30) << "column 319 is not part of the line: it keeps its noise";
  }
}

// Only zero bytes draw a number: text pixels (64 in HeightMap, 63 in the bands) and the
// lines draw none, so the seed moves on by exactly the number of zero bytes in the fills.
TEST_F(TitleSceneTest, OneRandomDrawPerZeroByteOfTheFills) {
  ClearSurface(kScratchHeightMap, 0);
  DrawTitleRelief(kScratchHeightMap);
  const uint32_t relief_draws = CountZeros(kScratchHeightMap, kReliefNoiseFirst, kReliefNoiseLast);
  ClearSurface(kScratchFrameBuffer, 0);
  DrawTitleBands(kScratchFrameBuffer);
  const uint32_t band_draws = CountZeros(kScratchFrameBuffer, kTopBandFirst, kTopBandLast) +
                              CountZeros(kScratchFrameBuffer, kBottomBandFirst, kBottomBandLast);
  ASSERT_LT(relief_draws, kReliefNoiseLast - kReliefNoiseFirst + 1u) << "the relief text lies in the fill";
  ASSERT_LT(band_draws, (kTopBandLast - kTopBandFirst + 1u) + (kBottomBandLast - kBottomBandFirst + 1u));

  ComposeTitleScene();
  ReferenceNoise noise;
  noise.Skip(relief_draws + band_draws);
  EXPECT_EQ(RandomSeed, noise.seed()) << relief_draws << " + " << band_draws << " draws expected";
}

TEST_F(TitleSceneTest, SmoothedSurfacesHoldOnlyValuesUpTo63) {
  ComposeTitleScene();
  const std::vector<uint8_t> height_map = ReadSurface(HeightMap);
  const std::vector<uint8_t> frame_buffer = ReadSurface(FrameBuffer);
  for (int i = 0; i < kSurfaceBytes; ++i) {
    ASSERT_LE(height_map[i], 63) << "HeightMap offset " << i;
    ASSERT_LE(frame_buffer[i], 63) << "FrameBuffer offset " << i;
  }
  // The bands are not empty: captions, lines and noise survive the smoothing.
  uint32_t top_band_lit = 0;
  for (uint32_t i = 320; i < 8000; ++i) top_band_lit += frame_buffer[i] != 0 ? 1 : 0;
  EXPECT_GT(top_band_lit, 7000u);
}

TEST_F(TitleSceneTest, PutsTheTitlePaletteIntoTheDac) {
  for (DacEntry& entry : g_machine.vga.dac) entry = {11, 22, 33};
  ComposeTitleScene();
  for (int i = 0; i <= 255; ++i) {
    SCOPED_TRACE(testing::Message() << "entry " << i);
    const Rgb dac{g_machine.vga.dac[i].red, g_machine.vga.dac[i].green, g_machine.vga.dac[i].blue};
    if (IsSceneEntry(i)) {
      EXPECT_EQ(dac, ShownTitleColor(i));
    } else {
      EXPECT_EQ(dac, (Rgb{11, 22, 33})) << "entries 65..127 are not the title's";
    }
  }
}

// The random sequence runs on: a second pass gets new noise under the same texts, and a
// fresh run from seed 0 repeats the first pass exactly.
TEST_F(TitleSceneTest, LaterPassesDrawOnFromTheSameSequence) {
  ComposeTitleScene();
  const std::vector<uint8_t> first_height_map = ReadSurface(HeightMap);
  const std::vector<uint8_t> first_frame_buffer = ReadSurface(FrameBuffer);
  const uint32_t seed_after_first = RandomSeed;

  ComposeTitleScene();
  EXPECT_NE(ReadSurface(HeightMap), first_height_map);
  EXPECT_NE(ReadSurface(FrameBuffer), first_frame_buffer);
  ReferenceNoise noise(seed_after_first);
  const ReferenceTitle second = ComposeReferenceTitle(noise);
  ExpectSurfacesEqual(ReadSurface(HeightMap), second.height_map, "second HeightMap");
  ExpectSurfacesEqual(ReadSurface(FrameBuffer), second.frame_buffer, "second FrameBuffer");

  PowerOnForTest();
  UseRomFont();
  RandomSeed = 0;
  ComposeTitleScene();
  EXPECT_EQ(ReadSurface(HeightMap), first_height_map);
  EXPECT_EQ(ReadSurface(FrameBuffer), first_frame_buffer);
}

TEST_F(TitleSceneTest, ClearsWhatAnEarlierPassLeft) {
  ClearSurface(HeightMap, 200);
  ClearSurface(FrameBuffer, 200);
  ReferenceNoise noise;
  const ReferenceTitle expected = ComposeReferenceTitle(noise);
  ComposeTitleScene();
  ExpectSurfacesEqual(ReadSurface(HeightMap), expected.height_map, "HeightMap");
  ExpectSurfacesEqual(ReadSurface(FrameBuffer), expected.frame_buffer, "FrameBuffer");
}

}  // namespace
