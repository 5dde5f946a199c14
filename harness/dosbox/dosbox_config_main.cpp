// dosbox_config: writes a DOSBox configuration for the scripts (bench/window_cpu.sh), the one
// the DOSBox tests write, to the file named and nowhere else.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "harness/dosbox/dosbox_config.h"
#include "host/files_and_signals/output_file.h"

namespace {

// A value that would end its line, or the quoted mount path, early.
bool BreaksTheFile(const std::string& value, bool quoted) {
  // A quote counts only for a quoted value: a"b is refused as the mount path but accepted as an
  // autoexec line, which may need quotes itself.
  return value.find_first_of(quoted ? "\r\n\"" : "\r\n") != std::string::npos;
}

}  // namespace

// Parses the options straight into the DosBoxConfig, checks the free-text values, then writes the
// generated text. Status 2 means a value that cannot be written on one line, 1 a failure to write
// the file.
int main(int argc, char** argv) {
  CLI::App app{"Writes a DOSBox configuration that mounts a folder as C: and runs the autoexec lines from it",
               "dosbox_config"};
  DosBoxConfig config;
  std::string output;
  bool keep_running = false;
  app.add_option("--machine", config.machine, "DOSBox's machine type")
      ->check(CLI::IsMember({"svga_s3", "vgaonly"}))
      ->capture_default_str();
  // The range applies only to a given value; without the option cycles keeps its default 0, which
  // selects the dynamic core.
  app.add_option("--cycles", config.cycles, "the normal core at cycles=fixed N (default: the dynamic core, cycles=max)")
      ->check(CLI::Range(1, 1000000));
  app.add_option("--scaler", config.scaler, "the window's scaler")
      ->check(CLI::IsMember({"none", "normal2x", "normal3x"}))
      ->capture_default_str();
  app.add_option("--captures", config.captures, "DOSBox's capture folder");
  app.add_option("--mapper", config.mapper_file, "a key map file replacing DOSBox's bindings");
  app.add_option("--drive-c", config.drive_c, "the folder mounted as C:")->required()->check(CLI::ExistingDirectory);
  app.add_option("--run", config.autoexec, "an autoexec line after c: (repeatable, in order)");
  app.add_flag("--keep-running", keep_running, "no exit after the autoexec lines");
  app.add_option("--output", output, "the configuration file to write")->required();
  CLI11_PARSE(app, argc, argv);
  config.exit_after = !keep_running;
  // The machine and scaler are limited to fixed words above, so only the free-form paths need this
  // check. Comparing addresses picks out drive_c, the one path written between quotes.
  for (const std::string* value : {&config.captures, &config.mapper_file, &config.drive_c}) {
    if (BreaksTheFile(*value, value == &config.drive_c)) {
      std::fprintf(stderr, "dosbox_config: a path holds a line break or a quote: %s\n", value->c_str());
      return 2;
    }
  }
  for (const std::string& line : config.autoexec) {
    if (BreaksTheFile(line, false)) {
      std::fprintf(stderr, "dosbox_config: --run takes one line each\n");
      return 2;
    }
  }
  OutputFile file;
  // The chain stops at the first step that fails, so error() is read right after that step.
  if (!file.Open(output) || !file.Write(DosBoxConfiguration(config)) || !file.Commit()) {
    std::fprintf(stderr, "dosbox_config: %s\n", file.error().c_str());
    return 1;
  }
  return 0;
}
