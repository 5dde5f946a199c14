// The choice of recorder by file extension.
#include "host/recording.h"

#include <algorithm>
#include <cctype>

// Chooses a recorder by the ending of the file name and passes on what the chosen opener returns;
// an unknown ending gives nullptr with the reason in the error string.
std::unique_ptr<Recorder> OpenGifRecorder(const std::string& path, std::string& error);
std::unique_ptr<Recorder> OpenVideoRecorder(const std::string& path, const std::string& extension,
                                            std::string& error);

std::unique_ptr<Recorder> OpenRecorder(const std::string& path, std::string& error) {
  const size_t dot = path.rfind('.');
  // The dot stays in the extension, so "clip.MP4" becomes ".mp4" below; a name without a dot gives
  // an empty one and ends at the error.
  std::string extension = dot == std::string::npos ? "" : path.substr(dot);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == ".gif") return OpenGifRecorder(path, error);
  if (extension == ".mp4" || extension == ".webm" || extension == ".mkv") {
    return OpenVideoRecorder(path, extension, error);
  }
  error = "cannot record " + path + ": the file name must end in .gif, .mp4, .webm or .mkv";
  return nullptr;
}
