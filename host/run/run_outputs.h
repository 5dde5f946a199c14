// The files a run writes, the same in the window and headless: --trace, --port-log,
// --frames, --screenshot, --view-screenshot and --record, each through an OutputFile.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/capture/recording.h"
#include "host/files_and_signals/output_file.h"
#include "host/look/view_picture.h"
#include "host/run/options.h"
#include "pc/model/emulated_pc.h"

class RunOutputs {
 public:
  RunOutputs(const HostOptions& options, const ProgramInfo& program) : options_(options), program_(program) {}

  // Before anything runs: opens the trace, the port log and the recording, and checks that
  // the frames and screenshots can be written where they are to go; false after one line
  // on stderr.
  bool Open();

  // Every refresh, and every read of port 60h. A write that fails stops the machine with
  // kExitOutputFailed after one line on stderr (or with the status of a signal that
  // interrupted it). A refresh `to_recording` false is left out of the recording (the window
  // records from the moment it opens on).
  void OnRefresh(const Frame& frame, bool to_recording = true);
  void OnKeyboardPortRead(uint64_t time_ns, uint8_t value);

  // However the run ended, completes what it wrote: the trace and port log as far as the
  // run went, a recording with frames as a valid (for a stopped run shorter) file, one line
  // naming it. Screenshots due after the last refresh get the picture that stayed on the
  // screen unless the run was stopped. False when anything could not be written (one line
  // each on stderr).
  bool Finish(const RunResult& result);

 private:
  void Fail(const std::string& message);
  // An indexed --screenshot, or a --view-screenshot in RGB; false with the reason.
  bool WriteShot(const std::string& path, const Frame& frame, bool view, std::string& error);
  // The same, false after one line on stderr.
  bool WriteScreenshot(const std::string& path, const Frame& frame, bool view);
  // Writes the shots of `pending` that the frame shows (due before shown_until_ns).
  void TakeDueShots(std::vector<ScreenshotRequest>& pending, bool view, uint64_t shown_until_ns, const Frame& frame);
  bool FinishRecording(const RunResult& result);

  const HostOptions& options_;
  const ProgramInfo& program_;
  OutputFile trace_;
  OutputFile port_log_;
  std::vector<ScreenshotRequest> pending_screenshots_;
  std::vector<ScreenshotRequest> pending_view_screenshots_;
  RgbPicture view_picture_;
  std::unique_ptr<Recorder> recorder_;
  int end_at_once_line_ = -1;  // what a second signal says of the recording it drops
  const Frame* last_frame_ = nullptr;
  bool failed_ = false;
};
