// Decoding recordings for the tests.
#include "tests/support/recorded_files.h"

#include <gif_lib.h>

#include "host/files_and_signals/program_path.h"
#include "tests/support/run_process.h"

int GifFrameCount(const std::string& path) {
  int code = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
  if (gif == nullptr) return -1;
  // DGifSlurp reads the whole file, so a GIF that breaks off after some good frames gives -1 and
  // not a partial count.
  const bool read = DGifSlurp(gif) == GIF_OK;
  const int frames = read ? gif->ImageCount : -1;
  DGifCloseFile(gif, &code);
  return frames;
}

bool HaveFfmpeg() { return !FindOnPath("ffmpeg").empty() && !FindOnPath("ffprobe").empty(); }

int VideoFrameCount(const std::string& path) {
  // -count_frames makes ffprobe decode the stream and count, and the output format leaves the bare
  // number, such as "120" and a newline.
  const ProcessResult probe =
      RunProcess({FindOnPath("ffprobe"), "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                  "stream=nb_read_frames", "-of", "default=noprint_wrappers=1:nokey=1", path});
  if (probe.exit_status != 0 || probe.out.empty()) return -1;
  // stoi throws on text that does not start with a number, such as "N/A"; that becomes -1 as well.
  try {
    return std::stoi(probe.out);
  } catch (...) {
    return -1;
  }
}
