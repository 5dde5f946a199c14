// Screenshots of the window's picture into the capture folder.
#pragma once

#include <string>
#include <vector>

#include "host/capture/capture_folder.h"
#include "host/look/monitor_look.h"
#include "pc/model/emulated_pc.h"

// The suffixes of one screenshot: the indexed picture as the display holds it, and the
// picture as a view of the given size shows it (the 4:3 picture in it) in RGB, in a look.
extern const std::vector<std::string> kScreenshotSuffixes;  // ".png", "-4x3.png"

// Writes both files under the folder's next free number, the RGB one a view_width x
// view_height view in `look`; on a failure leaves neither and gives the reason in `error`.
bool WriteScreenshot(const CaptureFolder& folder, const Frame& frame, Look look, int view_width, int view_height,
                     CaptureNames& names, std::string& error);
