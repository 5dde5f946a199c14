// The recording host and the power-on helper for tests.
#include "tests/support/test_machine.h"

#include <memory>

#include "pc/model/vga.h"

namespace {
std::unique_ptr<RecordingHost> g_host;
}

void RecordingHost::OnRefresh(const Frame& frame) {
  refresh_times_ns.push_back(frame.time_ns);
  last_frame = frame;
  if (keep_frames) frames.push_back(frame);
}

RecordingHost& PowerOnForTest(const MachineConfig& config) {
  g_host = std::make_unique<RecordingHost>();
  PowerOn(config, g_host.get());
  return *g_host;
}

Frame CurrentPicture() {
  Frame frame;
  const VgaState saved = g_vga;
  VgaRefresh(frame);
  g_vga = saved;  // rendering for a test must not move the refresh schedule
  return frame;
}
