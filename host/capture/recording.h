// Recording of what the display showed, refresh by refresh: an animated GIF or a video.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/files_and_signals/output_file.h"
#include "host/look/monitor_look.h"
#include "pc/model/emulated_pc.h"

class Recorder {
 public:
  virtual ~Recorder() = default;
  // Called at every refresh, in order. Once a stop signal has come, a failure's `error` may
  // give only the reason, without the file's name ("ffmpeg took no input after the stop").
  virtual bool AddFrame(const Frame& frame, std::string& error) = 0;
  // Completes the file (the last picture lasts until end_ns) and moves it into place. A
  // recording without a frame is no file: it fails (see HasFrames) and leaves nothing.
  virtual bool Finish(uint64_t end_ns, std::string& error) = 0;
  // Removes whatever was written, leaving no partial file.
  virtual void Abandon() = 0;
  // Whether a frame has been taken into the recording.
  virtual bool HasFrames() const = 0;
};

struct RecordSettings {
  uint64_t start_ns = 0;   // refreshes before this emulated time are not recorded
  int gif_scale = 2;       // 2: a 640x400 GIF; 1: 320x200, text mode reduced to fit
  int video_width = 1600;  // a video's stored size (even numbers), always shown at 4:3
  int video_height = 1200;
  // A video's look, kept for the whole recording: crt draws every frame at the stored size,
  // sharp hands ffmpeg the 640x400 canvas to enlarge.
  Look look = Look::kSharp;
};

// The kinds of recording, chosen by the file name's extension.
constexpr char kRecordingKinds[] = ".gif, .mp4, .webm or .mkv";
// The file name's extension in lower case (".gif"); empty when it has none.
std::string RecordingExtension(const std::string& path);
// Whether the extension names one of kRecordingKinds.
bool IsRecordingExtension(const std::string& extension);

// By the file's extension: .gif, or .mp4/.webm/.mkv through an ffmpeg found on PATH. Checks
// what it needs (the extension, ffmpeg, a writable place) before anything runs. The file is
// written as an OutputFile (see output_file.h).
std::unique_ptr<Recorder> OpenRecorder(const std::string& path, const RecordSettings& settings, std::string& error);
// A GIF into an output that is already open (a capture folder's reserved name).
std::unique_ptr<Recorder> OpenGifRecorder(OutputFile file, int scale, std::string& error);
// Why a recording named `path` cannot have that stored size, or "" when it can: a .webm
// stores its display size in whole pixels, so only a height divisible by 3 shows at 4:3.
std::string RecordSizeProblem(const std::string& path, int video_width, int video_height);
inline std::unique_ptr<Recorder> OpenRecorder(const std::string& path, std::string& error) {
  return OpenRecorder(path, RecordSettings{}, error);
}
