// The run's output files, written refresh by refresh and completed however the run ended.
#include "host/run/run_outputs.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "host/capture/capture.h"
#include "host/files_and_signals/stop_signals.h"
#include "host/run/run_steps.h"
#include "host/shared/exit_status.h"
#include "host/shared/frame_trace.h"
#include "host/shared/printable_text.h"
#include "pc/model/emulated_pc.h"

namespace {

// Pads the refresh number to at least six digits so that the files sort in order: number 42 gives
// "/000042.png" after the folder. A larger number widens the name, and even the longest 64-bit
// one, 20 digits, fits the buffer.
std::string FramePath(const std::string& dir, uint64_t number) {
  char name[32];
  std::snprintf(name, sizeof name, "/%06llu.png", static_cast<unsigned long long>(number));
  return dir + name;
}

// Rounds to the millisecond for messages: 1234567890 ns reads "1.235 s".
std::string Seconds(uint64_t ns) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", static_cast<double>(ns) / 1e9);
  return text;
}

// Creates the --frames folder if missing (not its parents); false with the reason.
bool MakeFramesFolder(const std::string& dir, std::string& error) {
  // An existing path is no failure yet; it may be a file instead of a folder, which the stat below
  // decides.
  if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
    error = "cannot create " + QuotedText(dir) + ": " + std::strerror(errno);
    return false;
  }
  struct stat status;
  if (stat(dir.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
    // When stat succeeded but found no folder, errno still holds 0 or mkdir's EEXIST, and neither
    // explains the refusal, so ENOTDIR is reported. Any other value is the reason stat itself
    // failed.
    error =
        "cannot write into " + QuotedText(dir) + ": " + std::strerror(errno != 0 && errno != EEXIST ? errno : ENOTDIR);
    return false;
  }
  return true;
}

// "r.mkv was not kept: REASON", from a recorder's error that may name the file itself.
std::string DroppedRecordingNote(const std::string& path, const std::string& error) {
  // The prefix is cut only when it matches exactly at the start, so that the note names the file
  // once. An error worded in another way is kept whole.
  const std::string named = "cannot write " + QuotedText(path) + ": ";
  const std::string reason = error.rfind(named, 0) == 0 ? error.substr(named.size()) : error;
  return QuotedText(path) + " was not kept: " + reason;
}

}  // namespace

// Returns at the first failure, so at most one line is printed. The pending lists are filled last,
// once every output that was asked for has opened.
bool RunOutputs::Open() {
  std::string error;
  const auto fail = [this](const std::string& message) {
    // A signal that broke off the opening (of a FIFO without a reader) is the news, not the file.
    if (PendingStopStatus() == 0) std::fprintf(stderr, "%s: %s\n", program_.name, message.c_str());
    return false;
  };
  // First what leaves nothing behind, then the files, then ffmpeg.
  for (const auto* shots : {&options_.screenshots, &options_.view_screenshots}) {
    for (const ScreenshotRequest& request : *shots) {
      if (!OutputFile::CheckWritable(request.path, error)) return fail(error);
    }
  }
  if (!options_.frames_dir.empty()) {
    // Library calls that succeed need not clear errno, and MakeFramesFolder reads it even after a
    // mkdir that worked. Without this reset a stale value could be printed as the reason.
    errno = 0;
    // The name of frame 0 stands in for all the frames when testing whether the folder takes
    // files.
    if (!MakeFramesFolder(options_.frames_dir, error) ||
        !OutputFile::CheckWritable(FramePath(options_.frames_dir, 0), error)) {
      return fail(error);
    }
  }
  if (!options_.trace_path.empty() && !trace_.Open(options_.trace_path)) return fail(trace_.error());
  if (!options_.port_log_path.empty() && !port_log_.Open(options_.port_log_path)) return fail(port_log_.error());
  if (!options_.record_path.empty()) {
    const RecordSettings settings = {options_.record_start_ns, options_.gif_scale, options_.video_width,
                                     options_.video_height, VideoLook(options_)};
    recorder_ = OpenRecorder(options_.record_path, settings, error);
    if (!recorder_) return fail(error);
    // Registered only once the recorder is open. The returned number is kept because the line must
    // be withdrawn as soon as the recording is completed or dropped; otherwise a second signal
    // would announce a loss that is no longer true.
    end_at_once_line_ =
        RememberLineForAnEndAtOnce(std::string(program_.name) + ": a second signal ended the run at once; " +
                                   QuotedText(options_.record_path) + " was not kept\n");
  }
  // Working copies, because TakeDueShots erases each request as it is taken and the options are
  // const.
  pending_screenshots_ = options_.screenshots;
  pending_view_screenshots_ = options_.view_screenshots;
  return true;
}

// failed_ is set ahead of the calls that stop the machine, so that Finish returns false whichever
// of them ends the run. The signal check comes before the message, so a write that a signal
// interrupted is not presented as a fault of the file.
void RunOutputs::Fail(const std::string& message) {
  failed_ = true;
  StopOnPendingSignal(program_);  // a signal that broke off a write ends the run as a signal
  std::fprintf(stderr, "%s: %s\n", program_.name, message.c_str());
  StopMachine(kExitOutputFailed);
}

// A plain shot keeps the frame's own size and palette indices; a view shot is drawn at view_width
// by view_height with the look chosen for view screenshots.
bool RunOutputs::WriteShot(const std::string& path, const Frame& frame, bool view, std::string& error) {
  if (!view) return WriteIndexedPng(path, FrameToImage(frame), error);
  std::vector<uint8_t> rgb;
  view_picture_.DrawView(frame, ViewScreenshotLook(options_), options_.view_width, options_.view_height, rgb);
  return WriteRgbPng(path, options_.view_width, options_.view_height, rgb, error);
}

// For Finish, when the run is already over: unlike Fail it does not stop the machine, so the
// remaining shots are still tried.
bool RunOutputs::WriteScreenshot(const std::string& path, const Frame& frame, bool view) {
  std::string error;
  if (WriteShot(path, frame, view, error)) return true;
  failed_ = true;
  std::fprintf(stderr, "%s: %s\n", program_.name, error.c_str());
  return false;
}

// Takes every request due before the next refresh. With shown_until_ns at 28000000, a request for
// 20000000 gets this frame, while one for exactly 28000000 waits, since the next picture is on the
// screen by then. After an erase the index stays put, because the following request has moved into
// that place.
void RunOutputs::TakeDueShots(std::vector<ScreenshotRequest>& pending, bool view, uint64_t shown_until_ns,
                              const Frame& frame) {
  for (size_t i = 0; i < pending.size();) {
    if (pending[i].time_ns >= shown_until_ns) {
      ++i;
      continue;
    }
    // Copied because the erase below destroys the string. The request leaves the list before the
    // write, so Finish does not try a failed shot again.
    const std::string path = pending[i].path;
    pending.erase(pending.begin() + static_cast<long>(i));
    std::string error;
    if (!WriteShot(path, frame, view, error)) Fail(error);
  }
}

void RunOutputs::OnRefresh(const Frame& frame, bool to_recording) {
  // Only the address is kept, and Finish may draw from it after the last refresh, so the caller
  // must keep the Frame alive until then.
  last_frame_ = &frame;
  // The logs reach their files refresh by refresh: a full disk shows at the refresh it fills.
  if (port_log_.is_open() && !port_log_.Flush()) {
    // The message is read after Discard, here and for the trace, so Discard has to leave error()
    // intact.
    port_log_.Discard();
    Fail(port_log_.error());
  }
  if (trace_.is_open() && !(trace_.Write(TraceLine(frame) + "\n") && trace_.Flush())) {
    trace_.Discard();
    Fail(trace_.error());
  }
  std::string error;
  if (!options_.frames_dir.empty() &&
      !WriteIndexedPng(FramePath(options_.frames_dir, frame.number), FrameToImage(frame), error)) {
    Fail(error);
  }
  // A refresh shows its picture until the next one.
  const uint64_t shown_until_ns = NextRefreshTimeNs();
  TakeDueShots(pending_screenshots_, false, shown_until_ns, frame);
  TakeDueShots(pending_view_screenshots_, true, shown_until_ns, frame);
  if (recorder_ && to_recording && !recorder_->AddFrame(frame, error)) {
    // With recorder_ empty, FinishRecording has nothing left to complete. The stored line is
    // withdrawn and its number set back to -1, so it cannot be forgotten twice. The signal check
    // with the note must precede Fail, whose own check would print the stop without naming the
    // lost recording.
    recorder_->Abandon();
    recorder_.reset();
    ForgetLineForAnEndAtOnce(std::exchange(end_at_once_line_, -1));
    StopOnPendingSignal(program_, DroppedRecordingNote(options_.record_path, error));  // the stop's line names it
    Fail(error);
  }
}

void RunOutputs::OnKeyboardPortRead(uint64_t time_ns, uint8_t value) {
  if (!port_log_.is_open()) return;
  // Room for 20 digits, a tab, two hex digits, the line end and the terminator. Time 1500 with
  // value 1Eh gives "1500", a tab and "1e". The line is flushed at the next refresh, not here.
  char line[40];
  const int length = std::snprintf(line, sizeof line, "%llu\t%02x\n", static_cast<unsigned long long>(time_ns), value);
  if (!port_log_.Write(line, static_cast<size_t>(length))) {
    port_log_.Discard();
    Fail(port_log_.error());
  }
}

// Starts from failed_, so a failure during the run still counts, and carries on past each new one
// so that every output gets its chance to be completed.
bool RunOutputs::Finish(const RunResult& result) {
  const bool stopped = result.end == RunEnd::kStopped;
  bool written = !failed_;
  if (!stopped) {
    for (const bool view : {false, true}) {
      for (const ScreenshotRequest& request : view ? pending_view_screenshots_ : pending_screenshots_) {
        if (last_frame_ != nullptr) {
          // The call stands left of && so that an earlier failure does not skip this shot.
          written = WriteScreenshot(request.path, *last_frame_, view) && written;
        } else {
          std::fprintf(stderr, "%s: no screenshot %s: the run ended before its first refresh\n", program_.name,
                       QuotedText(request.path).c_str());
          written = false;
        }
      }
    }
  }
  pending_screenshots_.clear();
  pending_view_screenshots_.clear();
  for (OutputFile* file : {&trace_, &port_log_}) {
    if (file->is_open() && !file->Commit()) {
      std::fprintf(stderr, "%s: %s\n", program_.name, file->error().c_str());
      written = false;
    }
  }
  // FinishRecording comes first for the same reason: the recording must be completed even when
  // another output failed.
  return FinishRecording(result) && written;
}

bool RunOutputs::FinishRecording(const RunResult& result) {
  if (!recorder_) return true;
  // Moved into a local, so the recorder is destroyed on every return below and a later call finds
  // nothing to do.
  std::unique_ptr<Recorder> recorder = std::move(recorder_);
  // From here it is completed or given up, and says which: a second signal leaves it as it is.
  ForgetLineForAnEndAtOnce(std::exchange(end_at_once_line_, -1));
  // Each line names the file once, on one line whatever characters its name holds.
  const std::string path = QuotedText(options_.record_path);
  // An empty recording is given up and counts as a failed output. A run that ended at 3.2 s with a
  // start of 5 s reports "3.200 s, before --record-start 5.000 s".
  if (!recorder->HasFrames()) {
    recorder->Abandon();
    if (options_.record_start_ns > 0) {
      std::fprintf(stderr, "%s: no recording %s: the run ended at %s, before --record-start %s\n", program_.name,
                   path.c_str(), Seconds(result.time_ns).c_str(), Seconds(options_.record_start_ns).c_str());
    } else {
      std::fprintf(stderr, "%s: no recording %s: the run ended before its first refresh\n", program_.name,
                   path.c_str());
    }
    return false;
  }
  std::string error;
  if (!recorder->Finish(result.time_ns, error)) {
    std::fprintf(stderr, "%s: %s\n", program_.name, error.c_str());
    return false;
  }
  if (result.end == RunEnd::kStopped) {
    std::fprintf(stderr, "%s: recorded %s, up to %s where the run was stopped\n", program_.name, path.c_str(),
                 Seconds(result.time_ns).c_str());
  } else {
    std::fprintf(stderr, "%s: recorded %s\n", program_.name, path.c_str());
  }
  return true;
}
