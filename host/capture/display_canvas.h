// Both display modes on one 640x400 canvas, as the monitor's 400 lines show them: a mode
// 13h pixel is two dots wide and scanned twice; a text cell shows 8 of its 9 dots (the 9th
// is background, or repeats the 8th for line graphics, so dropping it hides nothing).
#pragma once

#include <cstdint>
#include <vector>

#include "pc/model/emulated_pc.h"

constexpr int kCanvasWidth = 640;
constexpr int kCanvasHeight = 400;

// The frame's DAC indexes on the canvas (640 * 400 bytes).
void FrameToCanvas(const Frame& frame, std::vector<uint8_t>& canvas);

// The canvas as 8-bit RGB (640 * 400 * 3 bytes), what a video recording hands its encoder.
void FrameToCanvasRgb(const Frame& frame, std::vector<uint8_t>& rgb);

// The same at half size, 320x200: mode 13h as it is, text mode with the brightest dot of
// each 2 x 2 block of the canvas, so thin strokes of light text on a dark ground survive.
void FrameToHalfCanvas(const Frame& frame, std::vector<uint8_t>& canvas);
