// The light's path and the bump-mapped frame renderer.
#pragma once

#include "draw/draw.h"

constexpr int kLightPathLength = 174;

extern int16_t LightPathX[kLightPathLength];
extern int16_t LightPathY[kLightPathLength];
extern int16_t LightX;
extern int16_t LightY;
extern uint16_t PathIndex;
extern uint16_t FrameCounter;

void BuildLightPath();
// Advances the clock and the light, then lights rows 25..160 of FrameBuffer from HeightMap.
void RenderBumpFrame();
// count 32-bit stores of value in all four bytes, from byte offset start.
void FillRun(uint16_t start, uint16_t count, Surface surface, uint8_t value);
