/*
 * Resets the variables before setting HeightMap and FrameBuffer, because the reset would zero both
 * segments again.
 */
#include "host/program_variables/scene_machine.h"

#include "draw/draw.h"
#include "host/program_variables/program_variables.h"
#include "intro/intro.h"

void PowerOnForScenes(const MachineConfig& config, MachineHost* host) {
  ResetProgramVariables();
  PowerOn(config, host);
  SetVideoMode(0x13);
  HeightMap = 0x2000;
  FrameBuffer = 0x3000;
  UseRomFont();
}
