// The headless host: the same machine without a window and without sleeping.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "host/capture/capture.h"
#include "host/common/console_echo.h"
#include "host/common/exit_status.h"
#include "host/common/frame_trace.h"
#include "host/native/run_host.h"
#include "host/common/run_steps.h"
#include "pc/model/clock.h"

namespace {

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

class HeadlessHost final : public MachineHost {
 public:
  HeadlessHost(const HostOptions& options, const ProgramInfo& program)
      : options_(options), program_(program), recording_(program) {
    for (const ScreenshotRequest& request : options.screenshots) pending_screenshots_.push_back(request);
  }

  // Opens the outputs before anything runs, so a bad path fails at once.
  bool Open() {
    if (!options_.trace_path.empty() && !OpenFile(options_.trace_path, trace_)) return false;
    if (!options_.port_log_path.empty() && !OpenFile(options_.port_log_path, port_log_)) return false;
    if (!options_.frames_dir.empty() && mkdir(options_.frames_dir.c_str(), 0777) != 0 && errno != EEXIST) {
      Fail("cannot create " + options_.frames_dir + ": " + std::strerror(errno));
      return false;
    }
    return recording_.Open(options_);
  }

  void OnRefresh(const Frame& frame) override {
    if (trace_) std::fprintf(trace_.get(), "%s\n", TraceLine(frame).c_str());
    if (!options_.frames_dir.empty()) {
      char name[32];
      std::snprintf(name, sizeof name, "/%06llu.png", static_cast<unsigned long long>(frame.number));
      WriteFrame(options_.frames_dir + name, frame);
    }
    // A refresh shows its picture until the next one.
    const uint64_t shown_until_ns = g_vga.next_refresh_ns;
    for (size_t i = 0; i < pending_screenshots_.size();) {
      if (pending_screenshots_[i].time_ns < shown_until_ns) {
        WriteFrame(pending_screenshots_[i].path, frame);
        pending_screenshots_.erase(pending_screenshots_.begin() + static_cast<long>(i));
      } else {
        ++i;
      }
    }
    recording_.Add(frame);
    last_frame_ = &frame;
    StopOnPendingSignal(program_);
  }

  void OnConsoleOutput(uint8_t character) override { EchoConsoleByte(character); }

  void OnKeyboardPortRead(uint64_t time_ns, uint8_t value) override {
    if (port_log_) std::fprintf(port_log_.get(), "%llu\t%02x\n", static_cast<unsigned long long>(time_ns), value);
  }

  // Screenshots asked for after the last refresh get the picture that stayed on the screen.
  bool Finish() {
    for (const ScreenshotRequest& request : pending_screenshots_) {
      if (last_frame_ != nullptr && !WriteImage(request.path, *last_frame_)) return false;
    }
    pending_screenshots_.clear();
    if (trace_ && std::fflush(trace_.get()) != 0) return Fail("cannot write " + options_.trace_path);
    if (port_log_ && std::fflush(port_log_.get()) != 0) return Fail("cannot write " + options_.port_log_path);
    return recording_.Finish(g_clock.now_ns);
  }

  // A run that was stopped leaves no partial recording.
  void Abandon() { recording_.Abandon(); }

 private:
  bool OpenFile(const std::string& path, File& file) {
    file.reset(std::fopen(path.c_str(), "w"));
    if (!file) return Fail("cannot write " + path + ": " + std::strerror(errno));
    return true;
  }

  bool Fail(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", program_.name, message.c_str());
    return false;
  }

  bool WriteImage(const std::string& path, const Frame& frame) {
    std::string error;
    if (WriteIndexedPng(path, FrameToImage(frame), error)) return true;
    return Fail(error);
  }

  void WriteFrame(const std::string& path, const Frame& frame) {
    if (!WriteImage(path, frame)) StopMachine(kExitOutputFailed);
  }

  const HostOptions& options_;
  const ProgramInfo& program_;
  File trace_;
  File port_log_;
  std::vector<ScreenshotRequest> pending_screenshots_;
  const Frame* last_frame_ = nullptr;
  RunRecording recording_;
};

}  // namespace

int RunHeadless(const HostOptions& options, const ProgramInfo& program, const MachineConfig& config) {
  HeadlessHost host(options, program);
  if (!host.Open()) return kExitOutputFailed;
  PowerOn(config, &host);
  if (!ScheduleKeyScript(options, program)) return kExitUsage;
  const RunResult result = RunProgram(program.main);
  std::fflush(stdout);
  if (result.end == RunEnd::kStopped) {
    host.Abandon();
    return result.status;
  }
  if (!host.Finish()) return kExitOutputFailed;
  if (result.end == RunEnd::kTimeLimit) return ReportTimeLimit(program, options.until_ns);
  return result.status;
}
