// The window's key events as presses and releases of the emulated keyboard.
#pragma once

#include <SDL_events.h>

#include <cstdint>
#include <vector>

#include "host/window/window_hotkeys.h"
#include "pc/model/emulated_pc.h"

class WindowKeyboard {
 public:
  // Schedules the emulated press at `time_ns`, or returns the host action of a chord of the
  // window's own (window_hotkeys.h), which the program never sees. With `to_program` false
  // (the run is paused) other presses are dropped; releases always go through.
  HostAction OnKeyDown(const SDL_KeyboardEvent& event, uint64_t time_ns, bool to_program = true);
  void OnKeyUp(const SDL_KeyboardEvent& event, uint64_t time_ns);
  // Releases every key this window pressed (focus lost: their releases go elsewhere).
  void ReleaseAll(uint64_t time_ns);
  // The emulated key events scheduled since the last call, in their order (a run rebuilt
  // from power-on is given them again).
  std::vector<KeyEvent> TakeScheduled();

 private:
  void Release(SDL_Scancode scancode, uint64_t time_ns);
  void Schedule(const KeyEvent& event);

  // The emulated key each held real key pressed: releases match presses, and a real key
  // whose press never reached the emulated keyboard has no release either.
  Key pressed_[SDL_NUM_SCANCODES] = {};
  std::vector<KeyEvent> scheduled_;
};
