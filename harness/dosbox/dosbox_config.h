// A DOSBox 0.74 configuration for running one of the DOS builds headless: no sound devices, no
// EMS/XMS, drive C: mounted from a folder and the autoexec lines run from it.
#pragma once

#include <string>
#include <vector>

struct DosBoxConfig {
  // DOSBox's machine type: "svga_s3" captures mode 13h as 320x200 indexed images with the
  // DAC as palette; "vgaonly" renders text mode with 9-dot cells.
  std::string machine = "svga_s3";
  // 0: the dynamic core as fast as the host allows (cycles=max); N: the normal core at
  // cycles=fixed N, so that a frame lasts the same refreshes however loaded the host is.
  int cycles = 0;
  std::string scaler = "none";        // "normal2x" doubles the window to 640x400
  std::string captures;               // the capture folder; empty: DOSBox's default
  std::string mapper_file;            // a key map replacing DOSBox's bindings; empty: its own
  std::string drive_c;                // the folder mounted as C:, where the autoexec starts
  std::vector<std::string> autoexec;  // lines after "c:"
  bool exit_after = true;             // "exit" ends DOSBox once the autoexec is done
};

// The configuration file's text.
std::string DosBoxConfiguration(const DosBoxConfig& config);
