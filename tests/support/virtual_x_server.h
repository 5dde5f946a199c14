// Test support: a virtual X server (Xvfb) of the test's own, on a display number the server
// picks itself, for tests of the window.
#pragma once

#include <sys/types.h>

#include <string>

class VirtualXServer {
 public:
  VirtualXServer() = default;
  VirtualXServer(const VirtualXServer&) = delete;
  VirtualXServer& operator=(const VirtualXServer&) = delete;
  ~VirtualXServer();  // ends the server (by its id)

  // Starts Xvfb with one 1024x768 screen of 24 bits and waits (at most 30 s) until it takes
  // clients; false with the reason.
  bool Start(std::string& error);
  // ":N", for DISPLAY.
  const std::string& Display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// The path of a program found on PATH, or "" (posix_spawn takes no search).
std::string FindOnPath(const std::string& name);
