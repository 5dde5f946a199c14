// The monitor look as a WebAssembly module of its own, beside the program's: the page hands
// it the last refresh's indexed pixels and DAC and draws from it whenever the picture on
// show must change (a resize, another look, a screenshot), also while the program's module
// is suspended in a wait and must not be entered. No ASYNCIFY, no exceptions, no JavaScript
// glue: the page instantiates it itself.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <vector>

#include "host/look/monitor_look.h"
#include "pc/model/emulated_pc.h"

namespace {

// The page's pictures: 0 the canvas, 1 the screenshot (each keeps its tables for its size).
constexpr int kPictureCount = 2;

struct Picture {
  MonitorPicture look;
  std::vector<uint8_t> rgba;
};

Frame g_frame;
Picture g_pictures[kPictureCount];

}  // namespace

extern "C" {

// Where the page writes the frame's indexed pixels (rows without gaps) and its 768 DAC bytes.
EMSCRIPTEN_KEEPALIVE uint8_t* LookFramePixels() { return g_frame.pixels; }
EMSCRIPTEN_KEEPALIVE uint8_t* LookFrameDac() { return g_frame.dac; }

// Draws the frame the page wrote (frame_width x frame_height) in `look` (0 crt, 1 sharp) at
// width x height into picture `slot`; returns its R, G, B, A bytes, or 0 for a bad call.
EMSCRIPTEN_KEEPALIVE uint8_t* LookDraw(int slot, int frame_width, int frame_height, int look, int width, int height) {
  if (slot < 0 || slot >= kPictureCount || frame_width <= 0 || frame_width > kFrameMaxWidth || frame_height <= 0 ||
      frame_height > kFrameMaxHeight || width <= 0 || width > 8192 || height <= 0 || height > 8192) {
    return nullptr;
  }
  g_frame.width = static_cast<uint16_t>(frame_width);
  g_frame.height = static_cast<uint16_t>(frame_height);
  Picture& picture = g_pictures[slot];
  picture.rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  picture.look.Draw(g_frame, look == 1 ? Look::kSharp : Look::kCrt, width, height, kRgbaBytes, picture.rgba.data(),
                    width * 4);
  return picture.rgba.data();
}

}  // extern "C"
