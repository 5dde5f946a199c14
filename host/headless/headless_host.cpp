// The headless host: the same machine without a window and without sleeping.
#include "host/headless/headless_host.h"

#include "host/run/run_outputs.h"
#include "host/run/run_steps.h"
#include "host/shared/console_echo.h"
#include "host/shared/exit_status.h"

namespace {

class HeadlessHost final : public MachineHost {
 public:
  explicit HeadlessHost(RunOutputs& outputs, const ProgramInfo& program) : outputs_(outputs), program_(program) {}

  void OnRefresh(const Frame& frame) override {
    outputs_.OnRefresh(frame);
    StopOnPendingSignal(program_);
  }

  void OnConsoleOutput(uint8_t character) override { EchoConsoleByte(character); }

  void OnKeyboardPortRead(uint64_t time_ns, uint8_t value) override { outputs_.OnKeyboardPortRead(time_ns, value); }

 private:
  RunOutputs& outputs_;
  const ProgramInfo& program_;
};

}  // namespace

int RunHeadless(const HostOptions& options, const ProgramInfo& program, const MachineConfig& config) {
  // The outputs are opened before anything runs, so a bad path fails at once.
  RunOutputs outputs(options, program);
  if (!outputs.Open()) return OpeningFailedStatus(program);
  HeadlessHost host(outputs, program);
  PowerOn(config, &host);
  if (!ScheduleKeyScript(options, program)) return kExitUsage;
  const RunResult result = RunProgram(program.main);
  const bool written = outputs.Finish(result);
  return RunStatus(result, written, program, options.until_ns);
}
