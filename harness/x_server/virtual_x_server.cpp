// A virtual X server that writes its display number on its standard output once it takes
// clients (-displayfd).
#include "harness/x_server/virtual_x_server.h"

#include <signal.h>

#include <cstdlib>

#include "harness/test_files.h"
#include "host/files_and_signals/program_path.h"

// Runs Xvfb as a child process and learns its display from a file that receives the server's
// standard output. Start must succeed first, since it fills the display name that
// UseForThisProcess and On put into DISPLAY. UseForThisProcess saves the old DISPLAY, and the
// destructor puts it back or unsets it.
VirtualXServer::~VirtualXServer() {
  if (!display_changed_) return;
  if (had_display_) {
    setenv("DISPLAY", previous_display_.c_str(), 1);
  } else {
    unsetenv("DISPLAY");
  }
}

bool VirtualXServer::Start(const std::string& dir, const std::string& screen, std::string& error) {
  const std::string xvfb = FindOnPath("Xvfb");
  if (xvfb.empty()) {
    error = "Xvfb is not installed";
    return false;
  }
  const std::string number_file = dir + "/display";
  if (!server_.Start({xvfb, "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
                     Stream::File(number_file), Stream::File(dir + "/xvfb.log"))) {
    error = "cannot start " + xvfb;
    return false;
  }
  std::string number;
  if (!WaitUntil([&] {
        number = ReadFileBytes(number_file);
        // The newline shows the number is complete: a read that caught only "9" of "99\n" would
        // name the wrong display. "99\n" becomes ":99" below.
        return number.find('\n') != std::string::npos;
      })) {
    error = "the X server did not start: " + ReadFileBytes(dir + "/xvfb.log");
    return false;
  }
  display_ = ":" + number.substr(0, number.find('\n'));
  return true;
}

void VirtualXServer::UseForThisProcess() {
  // Only the first call saves the old value; a second would save this server's own display as the
  // previous one.
  if (!display_changed_) {
    const char* previous = std::getenv("DISPLAY");
    // Kept apart from the text, so that an unset DISPLAY is not restored as an empty one.
    had_display_ = previous != nullptr;
    if (had_display_) previous_display_ = previous;
    display_changed_ = true;
  }
  setenv("DISPLAY", display_.c_str(), 1);
}

std::vector<std::string> VirtualXServer::On(std::vector<std::string> argv) const {
  argv.insert(argv.begin(), {"/usr/bin/env", "DISPLAY=" + display_});
  return argv;
}

void VirtualXServer::Stop() {
  if (server_.pid() <= 0) return;
  server_.Signal(SIGTERM);
  server_.Wait(10);
}

void VirtualXServer::Kill(bool wait) { End(SIGKILL, wait); }

void VirtualXServer::End(int signal_number, bool wait) {
  server_.Signal(signal_number);
  if (wait) server_.Wait(20);
}
