// Captures of what the emulated display showed: indexed images with the DAC as palette.
#pragma once

#include <cstdint>

#include "host/capture/png_file.h"
#include "host/shared/dac_colour.h"
#include "pc/model/emulated_pc.h"

// The frame as an indexed image whose palette is the DAC.
IndexedImage FrameToImage(const Frame& frame);
