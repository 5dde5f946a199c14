// Frame captures as indexed images.
#include "host/capture/capture.h"

// Copies the frame's pixels unchanged as palette indexes and converts its 768 DAC values, three
// for each of 256 colours, with DacTo8Bit.
IndexedImage FrameToImage(const Frame& frame) {
  IndexedImage image;
  image.width = frame.width;
  image.height = frame.height;
  image.pixels.assign(frame.pixels, frame.pixels + static_cast<size_t>(frame.width) * frame.height);
  image.palette.resize(768);
  for (int i = 0; i < 768; ++i) image.palette[i] = DacTo8Bit(frame.dac[i]);
  return image;
}
