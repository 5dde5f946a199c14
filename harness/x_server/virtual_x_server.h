// Test support: a virtual X server (Xvfb) of the test's own, on a display number the server
// picks itself, for the tests of the window.
#pragma once

#include <string>
#include <vector>

#include "harness/child_process.h"

class VirtualXServer {
 public:
  VirtualXServer() = default;
  VirtualXServer(const VirtualXServer&) = delete;
  VirtualXServer& operator=(const VirtualXServer&) = delete;
  ~VirtualXServer();  // ends the server; DISPLAY as it was before UseForThisProcess

  // Starts Xvfb with one screen of `screen` ("1024x768x24"), its log in DIR/xvfb.log, and
  // waits until it takes clients (it writes its display number then); false with the reason.
  bool Start(const std::string& dir, const std::string& screen, std::string& error);
  // ":N", for DISPLAY.
  const std::string& Display() const { return display_; }
  // This process's DISPLAY, and so that of the programs it starts, is this server's until
  // the server ends.
  void UseForThisProcess();
  // `argv` run on this server (through env DISPLAY=...), for one program of a test.
  std::vector<std::string> On(std::vector<std::string> argv) const;
  // SIGTERM: the server ends as it should, removing its socket and lock file (SIGKILL after
  // 10 s).
  void Stop();
  // SIGKILL: the server ends as in a crash. Its connections close once its process has
  // ended, which takes a moment: with `wait`, that moment is waited for.
  void Kill(bool wait);
  // Ends the server by `signal_number` (SIGTERM: as asked to; SIGKILL: as in a crash); with
  // `wait`, waits for its process to have ended.
  void End(int signal_number, bool wait);

 private:
  ChildProcess server_;
  std::string display_;
  bool display_changed_ = false;
  bool had_display_ = false;
  std::string previous_display_;
};
