// The recording host and the power-on helper for tests.
#include "tests/support/test_machine.h"

#include <memory>

#include "pc/model/cost_table.h"
#include "pc/model/machine_time.h"
#include "pc/model/vga.h"

namespace {
// Owned here, while the machine gets a plain pointer to it at power-on.
std::unique_ptr<RecordingHost> g_host;
}

void RecordingHost::OnRefresh(const Frame& frame) {
  refresh_times_ns.push_back(frame.time_ns);
  last_frame = frame;
  if (keep_frames) frames.push_back(frame);
}

MachineConfig NanosecondMachine() {
  MachineConfig config;
  config.cycles_per_ms = 1000000;
  config.video_bus = VideoBus::kIsa;
  return config;
}

uint64_t PortReadNs(CallCost cost) {
  const uint64_t cycles = cost.cycles + g_core.clock.port_read_cycles;
  // Multiplying before dividing drops the remainder once, at the end: at 2000000 cycles per 100
  // ms, 3 cycles are 150 ns.
  return cycles * kNsPer100Ms / g_core.clock.cycles_per_100ms;
}

uint64_t PortReadNs() { return PortReadNs(DefaultCallCost(PlatformCall::kIn)); }

RecordingHost& PowerOnForTest(const MachineConfig& config) {
  // This destroys the previous host, so a reference from an earlier call must not be used
  // afterwards.
  g_host = std::make_unique<RecordingHost>();
  PowerOn(config, g_host.get());
  return *g_host;
}

Frame CurrentPicture() {
  Frame frame;
  VgaRenderPicture(frame);
  return frame;
}
