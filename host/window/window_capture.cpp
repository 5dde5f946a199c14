// Screenshot files: FrameToImage as an indexed PNG, FrameToAspectRgb as an RGB PNG.
#include "host/window/window_capture.h"

#include <vector>

#include "host/capture/capture.h"
#include "host/capture/display_canvas.h"
#include "host/capture/png_file.h"

const std::vector<std::string> kScreenshotSuffixes = {".png", "-4x3.png"};

bool WriteScreenshot(const CaptureFolder& folder, const Frame& frame, CaptureNames& names, std::string& error) {
  if (frame.width == 0 || frame.height == 0) {
    error = "nothing is on the display yet";
    return false;
  }
  if (!folder.Reserve(kScreenshotSuffixes, names, error)) return false;
  std::vector<uint8_t> rgb;
  FrameToAspectRgb(frame, rgb);
  if (WriteIndexedPng(names.paths[0], FrameToImage(frame), error) &&
      WriteRgbPng(names.paths[1], kAspectWidth, kAspectHeight, rgb, error)) {
    return true;
  }
  ReleaseCaptureNames(names);
  return false;
}
