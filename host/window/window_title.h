// The window's title: the program's name, its state (paused, recording), and for a moment
// a short note on what a host key did ("speed 150%", "screenshot intro-0003.png").
#pragma once

#include <cstdint>
#include <string>

constexpr uint64_t kTitleNoteNs = 2000000000;  // how long a note stays, on the host's clock

class WindowTitle {
 public:
  explicit WindowTitle(std::string name) : name_(std::move(name)) {}

  // Shows "NAME - text" from `now_ns` for kTitleNoteNs. The title stays ASCII: the programs
  // run in the C locale, where SDL cannot hand an X server's window manager other text.
  void Note(const std::string& text, uint64_t now_ns);
  void SetPaused(bool paused) { paused_ = paused; }
  void SetRecording(bool recording) { recording_ = recording; }
  // The emulated moment on show while paused (--start-at, a step), or none.
  void SetMoment(uint64_t moment_ns) { moment_ns_ = moment_ns; }
  void ClearMoment() { moment_ns_ = kNoMoment; }
  // A moment is being rebuilt from power-on, without a window.
  void SetRebuilding(bool rebuilding) { rebuilding_ = rebuilding; }

  // The title at `now_ns`: the note while it lasts, else "NAME", "NAME - paused" (with a
  // moment "NAME - paused at 5.000 s"), "NAME - recording", "NAME - paused, recording" or
  // "NAME - rebuilding".
  std::string Text(uint64_t now_ns) const;

 private:
  static constexpr uint64_t kNoMoment = UINT64_MAX;

  std::string name_;
  std::string note_;
  uint64_t note_end_ns_ = 0;
  uint64_t moment_ns_ = kNoMoment;
  bool paused_ = false;
  bool recording_ = false;
  bool rebuilding_ = false;
};
