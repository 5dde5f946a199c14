// DOSBox on its own virtual X server, for running the real MS-DOS executables: drive C: is
// a folder of the test, keys go in through xdotool, screenshots come back as decoded images.
// Every process started here is ended by its id when the session ends.
#pragma once

#include <sys/types.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "harness/x_server/virtual_x_server.h"
#include "host/capture/png_file.h"

// The folder holding INTRO.EXE, FONTDEMO.EXE and ROMFONT.EXE.
std::string DosExecutableDir();

// A batch file that runs `command` with its output redirected to `output_file` (when not
// empty), then writes the exit code as decimal text to `code_file`. DOS batch files can only
// test "errorlevel N or above", so the code is found by a descending ladder.
std::string ExitCodeBatch(const std::string& command, const std::string& output_file, const std::string& code_file);

// The exit code a batch from ExitCodeBatch wrote, or -1 when the file is missing.
int ReadExitCode(const std::string& path);

class DosBoxSession {
 public:
  DosBoxSession() = default;
  DosBoxSession(const DosBoxSession&) = delete;
  DosBoxSession& operator=(const DosBoxSession&) = delete;
  ~DosBoxSession();

  struct File {
    std::string name;
    std::string bytes;
  };
  // Copies the executables and `files` into `dir`/C, writes the configuration and starts the
  // X server and DOSBox, which runs the autoexec lines (after mounting C:) and then exits.
  // Returns once the DOSBox window is there; false with `error` on any failure.
  // `machine` is DOSBox's machine type: "svga_s3" captures mode 13h as 320x200 indexed
  // images with the DAC as palette; "vgaonly" renders text mode with 9-dot cells and
  // captures it as 720x400 RGB.
  bool Start(const std::string& dir, const std::string& machine, const std::vector<File>& files,
             const std::vector<std::string>& autoexec, std::string& error);
  // Before Start: DOSBox's normal core at cycles=fixed N instead of as fast as the host
  // allows, so that a frame lasts the same refreshes however loaded the host is.
  void UseFixedCycles(int cycles_per_ms) { fixed_cycles_ = cycles_per_ms; }
  // Before Start: the folder of the executables instead of DosExecutableDir().
  void UseExecutablesFrom(const std::string& dir) { executables_dir_ = dir; }
  // Before Start: a key map (DOSBox's mapper file) replacing DOSBox's bindings.
  void UseKeyMap(const std::string& map) { key_map_ = map; }

  std::string DriveC() const { return dir_ + "/C"; }
  // Where DOSBox writes its screenshots and video captures.
  std::string Captures() const { return dir_ + "/captures"; }

  // X key names as xdotool knows them ("space", "Escape").
  bool TapKey(const std::string& key);
  bool PressKey(const std::string& key);
  bool ReleaseKey(const std::string& key);
  // Holds a key down until a file appears under drive C: (or `seconds` pass), then lets it
  // go. DOSBox does not repeat a held key, so port 60h shows its press only until another
  // byte comes: hold it once the program runs.
  bool HoldKeyUntilFile(const std::string& key, const std::string& name, double seconds);

  // DOSBox's screenshot key; waits for the new capture file and decodes it (indexed) or
  // gives its path.
  bool Screenshot(IndexedImage& image, std::string& error);
  bool ScreenshotFile(std::string& path, std::string& error);

  // Waits up to `seconds` for a file to appear under drive C:.
  bool WaitForFile(const std::string& name, double seconds);
  // Waits up to `seconds` for DOSBox to end by itself.
  bool WaitForExit(double seconds);
  // Whether DOSBox still runs.
  bool Running();
  // Ends DOSBox and its X server (as the destructor does).
  void Stop();

 private:
  bool Xdotool(const std::vector<std::string>& arguments);

  std::string dir_;
  std::unique_ptr<VirtualXServer> x_server_;
  pid_t dosbox_pid_ = -1;
  std::set<std::string> seen_captures_;
  int fixed_cycles_ = 0;  // 0: cycles=max
  std::string key_map_;
  std::string executables_dir_ = DosExecutableDir();
};
