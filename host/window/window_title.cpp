// The window title's text.
#include "host/window/window_title.h"

namespace {

// Builds the title on demand from the name and at most one suffix; an unexpired note hides the
// paused and recording state.
constexpr const char* kDash = " - ";

}  // namespace

void WindowTitle::Note(const std::string& text, uint64_t now_ns) {
  note_ = text;
  note_end_ns_ = now_ns + kTitleNoteNs;
}

std::string WindowTitle::Text(uint64_t now_ns) const {
  // The end is exclusive: a note set at 5 s is gone at exactly 7 s.
  if (!note_.empty() && now_ns < note_end_ns_) return name_ + kDash + note_;
  if (paused_ && recording_) return name_ + kDash + "paused, recording";
  if (paused_) return name_ + kDash + "paused";
  if (recording_) return name_ + kDash + "recording";
  return name_;
}
