// What the start-up (startup.asm) gives the rest of the real-mode MS-DOS platform.
#pragma once

#include <cstdint>

extern "C" {
extern uint16_t DosPspSegment;         // the program segment prefix
extern volatile uint8_t DosBreakFlag;  // set by the interrupt 1Bh hook on Ctrl-Break
// Restores interrupt 1Bh and ends the program through DOS function 4Ch.
[[noreturn]] void DosTerminate(uint8_t code);
}

// DOS function 40h on handle `handle`: false when DOS reports an error or writes less.
bool DosWrite(uint16_t handle, const uint8_t* bytes, uint16_t count);
