/*
 * Works out from the mode's timing when the display is in vertical retrace, and pairs those times
 * with the DAC contents seen at each refresh. A schedule is a snapshot of the current mode, so it
 * has to be taken again after a mode set. RecordFade joins the two: it runs the fade, lists the
 * retraces within its span and picks the sample between each two of them.
 */
#include "tests/palette/display_schedule.h"

#include <gtest/gtest.h>

#include "pc/model/machine_time.h"

DisplaySchedule DisplaySchedule::Current() {
  const VgaTiming& timing = CurrentTiming();
  return {g_machine.vga.epoch_ns, timing.dot_clock_khz, timing.horizontal_total_dots};
}

uint64_t DisplaySchedule::NsAtDot(uint64_t dots) const {
  // Rounds up: at 28000 kHz one dot takes 35.7 ns, so the result is 36. InRetrace rounds down,
  // which turns 36 ns back into dot 1 and 35 ns into dot 0.
  return epoch_ns + (dots * 1000000 + dot_clock_khz - 1) / dot_clock_khz;
}

uint64_t DisplaySchedule::RetraceStartNs(uint64_t frame) const {
  return NsAtDot(frame * DotsPerFrame() + kRetraceStartLine * dots_per_line);
}

uint64_t DisplaySchedule::RetraceEndNs(uint64_t frame) const {
  return NsAtDot(frame * DotsPerFrame() + kRetraceEndLine * dots_per_line);
}

bool DisplaySchedule::InRetrace(uint64_t time_ns) const {
  // The subtraction below is unsigned and would wrap for a time before the epoch.
  if (time_ns < epoch_ns) return false;
  const uint64_t dots = (time_ns - epoch_ns) * dot_clock_khz / 1000000;
  const uint64_t line = dots % DotsPerFrame() / dots_per_line;
  return line >= kRetraceStartLine && line < kRetraceEndLine;
}

std::vector<uint64_t> DisplaySchedule::RetraceStartsIn(uint64_t after_ns, uint64_t until_ns) const {
  std::vector<uint64_t> starts;
  for (uint64_t frame = 0;; ++frame) {
    const uint64_t start = RetraceStartNs(frame);
    if (start > until_ns) break;
    if (start > after_ns) starts.push_back(start);
  }
  return starts;
}

DacTable CurrentDac() {
  DacTable table;
  for (int i = 0; i < 256; ++i) table[i] = g_machine.vga.dac[i];
  return table;
}

void DacSamplingHost::OnRefresh(const Frame& frame) {
  Sample sample{frame.time_ns, {}};
  for (int i = 0; i < 256; ++i) {
    sample.dac[i] = {frame.dac[i * 3], frame.dac[i * 3 + 1], frame.dac[i * 3 + 2]};
  }
  samples.push_back(sample);
}

FadeRecord RecordFade(DacSamplingHost& host, void (*fade)()) {
  FadeRecord record;
  host.samples.clear();
  record.called_ns = g_core.clock.now_ns;
  fade();
  record.returned_ns = g_core.clock.now_ns;
  record.retrace_starts = DisplaySchedule::Current().RetraceStartsIn(record.called_ns, record.returned_ns);
  const std::vector<uint64_t>& starts = record.retrace_starts;
  for (size_t k = 0; k + 1 < starts.size(); ++k) {
    int found = 0;
    for (const DacSamplingHost::Sample& sample : host.samples) {
      if (sample.time_ns > starts[k] && sample.time_ns < starts[k + 1]) {
        if (found++ == 0) record.after_step.push_back(sample.dac);
      }
    }
    // The record goes back short, so callers check the size of after_step before indexing it.
    if (found != 1) {
      ADD_FAILURE() << found << " refreshes between retrace " << k + 1 << " and " << k + 2;
      return record;
    }
  }
  // The last step has no refresh before the return; the DAC holds its result.
  if (!starts.empty()) record.after_step.push_back(CurrentDac());
  return record;
}
