// Screenshots of the window's picture into the capture folder.
#pragma once

#include <string>
#include <vector>

#include "host/capture/capture_folder.h"
#include "pc/model/vga.h"

// The suffixes of one screenshot: the indexed picture as the display holds it, and the
// same at an aspect-correct 1600x1200 in RGB.
extern const std::vector<std::string> kScreenshotSuffixes;  // ".png", "-4x3.png"

// Writes both files under the folder's next free number; on a failure leaves neither and
// gives the reason in `error`.
bool WriteScreenshot(const CaptureFolder& folder, const Frame& frame, CaptureNames& names, std::string& error);
