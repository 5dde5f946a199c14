// The window's own keys: chords that act on the host (screenshot, pause, speed, fullscreen, look)
// and never reach the emulated keyboard.
#pragma once

#include <SDL_keyboard.h>
#include <SDL_scancode.h>

#include <cstdint>

enum class HostAction {
  kNone,
  kToggleFullscreen,  // Alt+Enter
  kScreenshot,        // Ctrl+F5
  kToggleRecording,   // Ctrl+F6: a GIF into the capture folder
  kToggleLook,        // Ctrl+F7: crt or sharp
  kSlower,            // Ctrl+F11
  kFaster,            // Ctrl+F12
  kTogglePause,       // Alt+Pause
  kStepForward,       // Alt+Right: while paused, the next refresh
  kStepBack,          // Alt+Left: while paused, the refresh before, rebuilt from power-on
};

const char* HostActionName(HostAction action);

// The action of a key pressed with the modifiers `mod` (SDL's KMOD_ bits). A chord takes
// exactly its modifiers: Ctrl+Shift+F5 is no screenshot, and stays the program's key.
// Caps Lock, Num Lock and the like do not count.
HostAction HostActionForKey(SDL_Scancode scancode, uint16_t mod);

// The modifier keys a chord is pressed with (KMOD_CTRL or KMOD_ALT); 0 for kNone.
uint16_t HostActionModifiers(HostAction action);

// The machine speeds that Ctrl+F11 and Ctrl+F12 step through, in percent.
constexpr uint32_t kSpeedSteps[] = {25, 50, 75, 100, 125, 150, 200, 300, 400, 600, 1000};

// The next step above (faster) or below `percent`; `percent` itself at either end. A speed
// between two steps (from --speed) goes to the neighbouring step in that direction.
uint32_t NextSpeedPercent(uint32_t percent, bool faster);
