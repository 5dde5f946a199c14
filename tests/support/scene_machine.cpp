/*
 * Resets the program variables, powers on the emulated PC and gives both surfaces fixed segments;
 * the reset comes first because it zeroes HeightMap and FrameBuffer.
 */
#include "tests/support/scene_machine.h"

#include "draw/draw.h"
#include "intro/intro.h"
#include "tests/support/program_variables.h"

void PowerOnForScenes(const MachineConfig& config, MachineHost* host) {
  ResetProgramVariables();
  PowerOn(config, host);
  SetVideoMode(0x13);
  HeightMap = 0x2000;
  FrameBuffer = 0x3000;
  UseRomFont();
}
