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

  // The title at `now_ns`: the note while it lasts, else "NAME", "NAME - paused",
  // "NAME - recording" or "NAME - paused, recording".
  std::string Text(uint64_t now_ns) const;

 private:
  std::string name_;
  std::string note_;
  uint64_t note_end_ns_ = 0;
  bool paused_ = false;
  bool recording_ = false;
};
