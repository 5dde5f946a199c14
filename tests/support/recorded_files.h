// Test support: what recordings hold, decoded (frames of a GIF through giflib, of a video
// through ffprobe).
#pragma once

#include <string>

// The GIF's frame count, or -1 when it does not decode as a GIF.
int GifFrameCount(const std::string& path);

// Whether ffmpeg and ffprobe are on PATH for the video checks, and the reason a test that
// needs them gives when they are not.
bool HaveFfmpeg();
inline constexpr const char* kNoFfmpeg = "ffmpeg or ffprobe is not on PATH (scripts/setup.sh installs them)";

// The frames of the first video stream, or -1 when there is none or the file does not decode.
int VideoFrameCount(const std::string& path);
