// The command line, the ROM font file, and the choice of host.
#include "host/run/run_host.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/capture/recording.h"
#include "host/files_and_signals/stop_signals.h"
#include "host/run/distinct_files.h"
#include "host/run/glyph_table_file.h"
#include "host/run/play_defaults.h"
#include "host/run/run_steps.h"
#include "host/shared/exit_status.h"
#include "host/shared/standard_streams.h"

namespace {

// VKR_CHECK_OPTIONS=1: the command line, its files and the ROM font checked as a run checks
// them, with the same messages, then status 0 without running (--play checks so in-process
// before it says anything of its own).
bool OptionsCheckOnly() {
  const char* value = std::getenv("VKR_CHECK_OPTIONS");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

// A font that exists and is not a regular file (a pipe) can be read once only: the run reads it.
bool ReadOnceOnly(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

}  // namespace

int RunArguments(const std::vector<std::string>& arguments, const ProgramInfo& program, const Hosts& hosts,
                 bool check_only) {
  std::vector<const char*> argv{program.name};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  HostOptions options;
  int status = 0;
  if (!ParseHostOptions(static_cast<int>(argv.size()), const_cast<char**>(argv.data()), program, options, &status)) {
    return status;
  }
  if (!CheckDistinctFiles(options, program)) return kExitUsage;
  if (const std::string problem = RecordSizeProblem(options.record_path, options.video_width, options.video_height);
      !problem.empty()) {
    std::fprintf(stderr, "%s: %s\n", program.name, problem.c_str());
    return kExitUsage;
  }
  check_only = check_only || OptionsCheckOnly();
  GlyphTable rom_font{};
  if (!options.rom_font_path.empty() && !(check_only && ReadOnceOnly(options.rom_font_path))) {
    std::string error;
    if (!ReadGlyphTableFile(options.rom_font_path, rom_font, error)) {
      if (PendingStopStatus() != 0) return OpeningFailedStatus(program);  // a writer that never wrote
      std::fprintf(stderr, "%s: --rom-font: %s\n", program.name, error.c_str());
      return kExitUsage;
    }
  }
  if (check_only) return 0;
  MachineConfig config = MachineConfigFromOptions(options);
  config.conventional_memory_kb = options.memory_kb;
  config.rom_font_8x16 = options.rom_font_path.empty() ? nullptr : rom_font.bytes;
  config.command = program.command;
  config.time_limit_ns = options.until_ns;
  return options.headless ? hosts.headless(options, program, config) : hosts.window(options, program, config);
}

bool TimingMachine(const HostOptions& options, const ProgramInfo& program, MachineConfig& config,
                   GlyphTable& rom_font) {
  config = MachineConfigFromOptions(options);
  config.conventional_memory_kb = options.memory_kb;
  config.command = program.command;
  config.rom_font_8x16 = nullptr;
  std::string error;
  if (!options.rom_font_path.empty() && !ReadOnceOnly(options.rom_font_path)) {
    if (!ReadGlyphTableFile(options.rom_font_path, rom_font, error)) return false;
    config.rom_font_8x16 = rom_font.bytes;
  }
  return true;
}

int RunHost(int argc, char** argv, const ProgramInfo& program, const Hosts& hosts) {
  // Before anything is opened: a closed standard output must not become the first file.
  OpenMissingStandardStreams();
  InstallStopSignalHandlers();
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  HostOptions options;
  const CommandLineResult parsed = ParseCommandLine(argc, argv, program, options);
  // --help and --version print as always; --play first decides which runs to make (a check
  // only checks the words given).
  if (options.play && parsed.output.empty() && !OptionsCheckOnly())
    return PlayAsPlaySh(arguments, options, program, hosts);
  return RunArguments(arguments, program, hosts, false);
}
