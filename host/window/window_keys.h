// The real keyboard's keys, as SDL names them by position, on the emulated keyboard.
#pragma once

#include <SDL_scancode.h>

#include "pc/model/emulated_pc.h"

// The emulated key in the same place as `scancode`, or Key::kNone for keys a PC/AT
// keyboard does not have. Pause gives Key::kPause; the Ctrl+Pause break is the caller's.
Key KeyFromSdlScancode(SDL_Scancode scancode);
