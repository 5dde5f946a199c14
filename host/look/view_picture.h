// The picture as a view of any size shows it: the frame at 4:3 in the view, drawn by the
// monitor look, black around. The window places its picture the same way, and view
// screenshots, Ctrl+F5's RGB screenshot and videos are drawn by it.
#pragma once

#include <cstdint>
#include <vector>

#include "host/look/monitor_look.h"
#include "pc/model/emulated_pc.h"

struct ViewportRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

inline bool operator==(const ViewportRect& a, const ViewportRect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The destination of a frame_width x frame_height frame in an output of output_width x
// output_height pixels. Both supported modes are shown at the 4:3 of a VGA monitor.
ViewportRect FitFrameToOutput(int output_width, int output_height, int frame_width, int frame_height,
                              bool integer_scaling);

// The frame in 8-bit RGB (3 bytes a pixel, rows without gaps) through the monitor look.
// Keeps the look's tables and its own buffer from one picture to the next of the same size
// and look, so that a video's frames cost only their drawing.
class RgbPicture {
 public:
  // The frame as a view of width x height shows it: at 4:3 where FitFrameToOutput puts it
  // (not in whole steps), black around.
  void DrawView(const Frame& frame, Look look, int width, int height, std::vector<uint8_t>& rgb);
  // The frame filling all of width x height, for an output whose pixels are shown at 4:3
  // whatever their count (a video's stored size).
  void DrawFilled(const Frame& frame, Look look, int width, int height, std::vector<uint8_t>& rgb);

 private:
  void Draw(const Frame& frame, Look look, int width, int height, const ViewportRect& place, std::vector<uint8_t>& rgb);

  MonitorPicture picture_;
  std::vector<uint8_t> pixels_;  // the look's 32-bit picture
};
