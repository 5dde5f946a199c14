// The window title's text.
#include "host/window/window_title.h"

#include <cstdio>

namespace {

// Composes the title afresh on each call from stored flags and the caller's clock; no timer clears
// a note, it just stops being chosen once its end time is reached.
constexpr const char* kDash = " - ";

// Seconds to the nearest millisecond ("5.000 s").
std::string MomentText(uint64_t moment_ns) {
  // Half a millisecond added before the truncating division rounds to nearest: 1499600000 ns gives
  // 1500, shown as "1.500 s".
  const unsigned long long ms = (moment_ns + 500000) / 1000000;
  char text[40];
  std::snprintf(text, sizeof text, "%llu.%03llu s", ms / 1000, ms % 1000);
  return text;
}

}  // namespace

// A new note replaces the one showing and restarts the full time; an empty text brings the state
// back at once.
void WindowTitle::Note(const std::string& text, uint64_t now_ns) {
  note_ = text;
  note_end_ns_ = now_ns + kTitleNoteNs;
}

std::string WindowTitle::Text(uint64_t now_ns) const {
  if (!note_.empty() && now_ns < note_end_ns_) return name_ + kDash + note_;
  std::string state;
  if (rebuilding_) {
    state = "rebuilding";
  } else if (paused_) {
    state = moment_ns_ == kNoMoment ? "paused" : "paused at " + MomentText(moment_ns_);
  }
  // Also joins a rebuild, giving "rebuilding, recording"; the comma appears only after another
  // state.
  if (recording_) state += state.empty() ? "recording" : ", recording";
  return state.empty() ? name_ : name_ + kDash + state;
}
