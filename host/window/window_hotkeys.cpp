// The table of the window's own key chords.
#include "host/window/window_hotkeys.h"

namespace {

// One row of the table: a physical key and the modifier groups that must be held with it, as a
// KMOD mask.
struct Chord {
  SDL_Scancode scancode;
  uint16_t modifiers;
  HostAction action;
};

constexpr Chord kChords[] = {
    {SDL_SCANCODE_RETURN, KMOD_ALT, HostAction::kToggleFullscreen},
    {SDL_SCANCODE_KP_ENTER, KMOD_ALT, HostAction::kToggleFullscreen},
    {SDL_SCANCODE_F5, KMOD_CTRL, HostAction::kScreenshot},
    {SDL_SCANCODE_F6, KMOD_CTRL, HostAction::kToggleRecording},
    {SDL_SCANCODE_F7, KMOD_CTRL, HostAction::kToggleLook},
    {SDL_SCANCODE_F11, KMOD_CTRL, HostAction::kSlower},
    {SDL_SCANCODE_F12, KMOD_CTRL, HostAction::kFaster},
    {SDL_SCANCODE_PAUSE, KMOD_ALT, HostAction::kTogglePause},
    {SDL_SCANCODE_RIGHT, KMOD_ALT, HostAction::kStepForward},
    {SDL_SCANCODE_LEFT, KMOD_ALT, HostAction::kStepBack},
};

// The modifier groups that make a chord; either key of a group will do.
constexpr uint16_t kGroups[] = {KMOD_CTRL, KMOD_SHIFT, KMOD_ALT, KMOD_GUI};

// Compares group by group, not bit by bit: left Ctrl alone satisfies KMOD_CTRL, though that mask
// holds both Ctrl bits. An extra group spoils the match, so Ctrl+Shift+F5 is no screenshot, while
// Num Lock and Caps Lock are in no group and change nothing.
bool ModifiersMatch(uint16_t mod, uint16_t wanted) {
  for (const uint16_t group : kGroups) {
    if (((mod & group) != 0) != ((wanted & group) != 0)) return false;
  }
  return true;
}

}  // namespace

const char* HostActionName(HostAction action) {
  switch (action) {
    case HostAction::kNone: return "none";
    case HostAction::kToggleFullscreen: return "fullscreen";
    case HostAction::kScreenshot: return "screenshot";
    case HostAction::kToggleRecording: return "recording";
    case HostAction::kToggleLook: return "look";
    case HostAction::kSlower: return "slower";
    case HostAction::kFaster: return "faster";
    case HostAction::kTogglePause: return "pause";
    case HostAction::kStepForward: return "step forward";
    case HostAction::kStepBack: return "step back";
  }
  // Reached only by a value outside the enumerators, as the switch has no default.
  return "?";
}

HostAction HostActionForKey(SDL_Scancode scancode, uint16_t mod) {
  for (const Chord& chord : kChords) {
    if (chord.scancode == scancode && ModifiersMatch(mod, chord.modifiers)) return chord.action;
  }
  return HostAction::kNone;
}

uint16_t HostActionModifiers(HostAction action) {
  for (const Chord& chord : kChords) {
    // The first row decides, so rows that share an action, as Return and keypad Enter do, need the
    // same modifiers.
    if (chord.action == action) return chord.modifiers;
  }
  return 0;
}

// Both searches rely on kSpeedSteps ascending. The percent need not be a step itself: were the
// steps 50, 100 and 200, 120 would go up to 200 or down to 100. Past either end it comes back
// unchanged, which ChangeSpeed reads as the limit.
uint32_t NextSpeedPercent(uint32_t percent, bool faster) {
  if (faster) {
    for (const uint32_t step : kSpeedSteps) {
      if (step > percent) return step;
    }
    return percent;
  }
  uint32_t next = percent;
  for (const uint32_t step : kSpeedSteps) {
    if (step < percent) next = step;
  }
  return next;
}
