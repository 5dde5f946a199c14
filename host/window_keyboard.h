// The window's key events as presses and releases of the emulated keyboard.
#pragma once

#include <SDL_events.h>

#include <cstdint>

#include "pc/model/keyboard.h"

class WindowKeyboard {
 public:
  enum class Request { kNone, kToggleFullscreen };

  // Schedules the emulated press at `time_ns`; Alt+Enter instead asks for the fullscreen switch.
  Request OnKeyDown(const SDL_KeyboardEvent& event, uint64_t time_ns);
  void OnKeyUp(const SDL_KeyboardEvent& event, uint64_t time_ns);
  // Releases every key this window pressed (focus lost: their releases go elsewhere).
  void ReleaseAll(uint64_t time_ns);

 private:
  void Release(SDL_Scancode scancode, uint64_t time_ns);

  // The emulated key each held real key pressed: releases match presses, and a real key
  // whose press never reached the emulated keyboard has no release either.
  Key pressed_[SDL_NUM_SCANCODES] = {};
};
