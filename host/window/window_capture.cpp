// Screenshot files: FrameToImage as an indexed PNG, the view's picture as an RGB PNG.
#include "host/window/window_capture.h"

#include <vector>

#include "host/capture/capture.h"
#include "host/capture/png_file.h"
#include "host/files_and_signals/output_file.h"
#include "host/look/view_picture.h"

// Both names are reserved first, then each picture is encoded into its own output file, and the
// names are taken only after both succeed. The order here is the index that OpenReservedCapture is
// given: 0 for the indexed picture, 1 for the RGB one.
const std::vector<std::string> kScreenshotSuffixes = {".png", "-4x3.png"};

bool WriteScreenshot(const CaptureFolder& folder, const Frame& frame, Look look, int view_width, int view_height,
                     CaptureNames& names, std::string& error) {
  if (frame.width == 0 || frame.height == 0) {
    error = "nothing is on the display yet";
    return false;
  }
  if (!folder.Reserve(kScreenshotSuffixes, names, error)) return false;
  std::vector<uint8_t> rgb;
  RgbPicture().DrawView(frame, look, view_width, view_height, rgb);
  // Both are complete before either takes its name: a failure leaves neither.
  OutputFile indexed, aspect;
  const auto failed = [&](const OutputFile& file) {
    // An encoder's own reason is kept; the file's error fills in only when none was given.
    if (error.empty()) error = file.error();
    indexed.Discard();
    aspect.Discard();
    ReleaseCaptureNames(names);
    return false;
  };
  // Text left over from before would otherwise hide the file's error in the check above.
  error.clear();
  if (!OpenReservedCapture(names, 0, indexed) || !EncodeIndexedPng(indexed, FrameToImage(frame), error)) {
    return failed(indexed);
  }
  if (!OpenReservedCapture(names, 1, aspect) || !EncodeRgbPng(aspect, view_width, view_height, rgb, error) ||
      !aspect.Flush()) {
    return failed(aspect);
  }
  if (!indexed.Commit()) return failed(indexed);
  if (!aspect.Commit()) return failed(aspect);
  return true;
}
