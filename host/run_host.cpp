// main() of both programs: the command line, the ROM font file, and the choice of host.
#include "host/run_host.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "host/exit_status.h"
#include "host/stop_signals.h"

namespace {

// Parses the options, loads an optional font file, fills a MachineConfig and runs the headless or
// the window host with it. Bad options or an unusable font return before a host starts.
bool LoadRomFont(const std::string& path, std::vector<uint8_t>& font, const char* program_name) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "%s: --rom-font: cannot read %s\n", program_name, path.c_str());
    return false;
  }
  font.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  // 256 glyphs of 16 one-byte rows make 4096; a shorter or longer file is refused with its actual
  // size.
  if (font.size() != 4096) {
    std::fprintf(stderr, "%s: --rom-font: %s holds %zu bytes; an 8x16 glyph table has 4096\n", program_name,
                 path.c_str(), font.size());
    return false;
  }
  return true;
}

}  // namespace

int RunHost(int argc, char** argv, const ProgramInfo& program) {
  HostOptions options;
  int status = 0;
  if (!ParseHostOptions(argc, argv, program, options, &status)) return status;
  std::vector<uint8_t> rom_font;
  if (!options.rom_font_path.empty() && !LoadRomFont(options.rom_font_path, rom_font, program.name)) return kExitUsage;
  MachineConfig config;
  config.conventional_memory_kb = options.memory_kb;
  config.speed_percent = options.speed_percent;
  // Empty only when no font was asked for, since LoadRomFont accepts nothing but 4096 bytes. The
  // pointer goes into the vector, which must stay unchanged until the host returns.
  config.rom_font_8x16 = rom_font.empty() ? nullptr : rom_font.data();
  config.command = program.command;
  config.time_limit_ns = options.until_ns;
  InstallStopSignalHandlers();
  return options.headless ? RunHeadless(options, program, config) : RunWindow(options, program, config);
}
