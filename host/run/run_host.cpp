// The command line, the ROM font file, and the choice of host.
#include "host/run/run_host.h"

#include <cstdio>

#include "host/capture/recording.h"
#include "host/run/distinct_files.h"
#include "host/shared/exit_status.h"
#include "host/run/glyph_table_file.h"
#include "host/run/run_steps.h"
#include "host/shared/standard_streams.h"
#include "host/files_and_signals/stop_signals.h"

// Turns the command line into a MachineConfig and hands it to one of the two functions in `hosts`,
// whose return value becomes this one's. The options, the output files, the recording size and the
// font are checked in that order, and a failed check returns before a host is called.
int RunHost(int argc, char** argv, const ProgramInfo& program, const Hosts& hosts) {
  // Before anything is opened: a closed standard output must not become the first file.
  OpenMissingStandardStreams();
  InstallStopSignalHandlers();
  HostOptions options;
  int status = 0;
  if (!ParseHostOptions(argc, argv, program, options, &status)) return status;
  if (!CheckDistinctFiles(options, program)) return kExitUsage;
  if (const std::string problem = RecordSizeProblem(options.record_path, options.video_width, options.video_height);
      !problem.empty()) {
    std::fprintf(stderr, "%s: %s\n", program.name, problem.c_str());
    return kExitUsage;
  }
  // Must live as long as the host runs: `config` gets only a pointer to these bytes, and both
  // hosts are called before this frame ends.
  GlyphTable rom_font{};
  if (!options.rom_font_path.empty()) {
    std::string error;
    if (!ReadGlyphTableFile(options.rom_font_path, rom_font, error)) {
      // Relies on the handlers installed above, and gives a signal's status precedence over the
      // font error.
      if (PendingStopStatus() != 0) return OpeningFailedStatus(program);  // a writer that never wrote
      std::fprintf(stderr, "%s: --rom-font: %s\n", program.name, error.c_str());
      return kExitUsage;
    }
  }
  MachineConfig config = MachineConfigFromOptions(options);
  config.conventional_memory_kb = options.memory_kb;
  config.rom_font_8x16 = options.rom_font_path.empty() ? nullptr : rom_font.bytes;
  config.command = program.command;
  config.time_limit_ns = options.until_ns;
  return options.headless ? hosts.headless(options, program, config) : hosts.window(options, program, config);
}
