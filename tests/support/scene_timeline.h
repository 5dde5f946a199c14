// The scene cycle as a run without keys shows it in its port 60h log: the emulated times of
// the intro's Esc tests, from which the scenarios place their key events.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "tests/support/intro_run.h"

// Read layout of a run without keys: the title loop tests after frames 1..200 (frame 201
// ends by count, untested), one read after it, the greetings loop tests likewise, two reads
// after it, then the second title pass.
class SceneTimeline {
 public:
  explicit SceneTimeline(std::vector<PortSample> reads) : reads_(std::move(reads)) {}

  uint64_t FirstTitleTest(int frame) const { return reads_.at(frame - 1).time_ns; }
  uint64_t AfterFirstTitle() const { return reads_.at(200).time_ns; }
  uint64_t GreetingsTest(int frame) const { return reads_.at(200 + frame).time_ns; }
  uint64_t AfterGreetings(int i) const { return reads_.at(401 + i).time_ns; }
  uint64_t SecondTitleTest(int frame) const { return reads_.at(402 + frame).time_ns; }

  // A frame's length varies with the pixels the light reaches: the shortest, the median
  // and the longest of the first title pass's frames 2..200.
  uint64_t ShortestFrameNs() const { return FrameLengths().front(); }
  uint64_t MedianFrameNs() const { return FrameLengths()[FrameLengths().size() / 2]; }
  uint64_t LongestFrameNs() const { return FrameLengths().back(); }

  const std::vector<PortSample>& reads() const { return reads_; }

 private:
  const std::vector<uint64_t>& FrameLengths() const;

  std::vector<PortSample> reads_;
  mutable std::vector<uint64_t> frame_lengths_;
};

// Gaps made of known work alone, on the scenarios' machine: two reads of port 60h back to
// back (a loop's test and the read after the loop), and the same with the white flash's
// SetColor between them.
uint64_t BackToBackReadsNs();
uint64_t ReadsAroundTheFlashNs();

inline uint64_t Midway(uint64_t a, uint64_t b) { return a + (b - a) / 2; }

// The run without keys, made once per test process: up to a few frames into the second
// title pass.
constexpr uint64_t kReferenceUntilNs = 24 * kNsPerSecond;
const IntroRun& ReferenceRun();
const SceneTimeline& Reference();
