// The pairwise check of the run's files by device and inode (or folder and new name).
#include "host/run/distinct_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/files_and_signals/file_place.h"
#include "host/shared/printable_text.h"

namespace {

struct RunFile {
  std::string role;  // "--trace t.txt", "standard output"
  FilePlace place;
  FilePlace folder;         // of a named file: where it lies, for the --frames check
  std::string folder_path;  // the same, as FolderPathAsItWillBe gives it
};

// Whether `folder` is `frames` or a folder below it (both as FolderPathAsItWillBe gives them).
bool LiesWithin(const std::string& folder, const std::string& frames) {
  if (folder.empty() || frames.empty()) return false;
  if (frames == "/") return true;
  return folder == frames || (folder.size() > frames.size() && folder.compare(0, frames.size(), frames) == 0 &&
                              folder[frames.size()] == '/');
}

bool MayTakeSeveral(const FilePlace& place) { return place.exists && place.type != S_IFREG && place.type != S_IFDIR; }

// Whether the file's folder is `folder` or lies below it.
bool InFolder(const RunFile& file, const FilePlace& folder, const std::string& folder_path) {
  return SamePlace(file.folder, folder) || LiesWithin(file.folder_path, folder_path);
}

// A window's screenshots and GIFs go to the capture folder, created at the first one: it may
// not be the --frames folder or lie inside it, and no output the user named may lie in it.
// `files` are the named files, then standard output and error, then the --frames folder.
bool CheckCaptureFolder(const HostOptions& options, const ProgramInfo& program, const std::vector<RunFile>& files) {
  const bool by_default = options.capture_dir == HostOptions{}.capture_dir;
  const std::string role =
      (by_default ? "the default capture folder " : "--capture-dir ") + QuotedText(options.capture_dir);
  const char* hint = by_default ? "; give --capture-dir another folder" : "";
  const FilePlace place = PlaceOf(options.capture_dir);
  const std::string path = FolderPathAsItWillBe(options.capture_dir);
  for (const RunFile& file : files) {
    if (file.role.rfind("standard ", 0) == 0 || file.role.rfind("--rom-font ", 0) == 0) continue;  // not outputs
    if (file.role.rfind("--frames ", 0) == 0) {
      const std::string frames_path = FolderPathAsItWillBe(options.frames_dir);
      if (SamePlace(place, file.place) || LiesWithin(path, frames_path)) {
        std::fprintf(stderr, "%s: %s lies inside %s, which holds only the frames%s\n", program.name, role.c_str(),
                     file.role.c_str(), hint);
        return false;
      }
      if (!LiesWithin(frames_path, path)) continue;
    } else if (SamePlace(file.place, place) && !MayTakeSeveral(file.place)) {
      std::fprintf(stderr, "%s: %s and %s name the same file%s\n", program.name, file.role.c_str(), role.c_str(), hint);
      return false;
    } else if (!InFolder(file, place, path)) {
      continue;
    }
    std::fprintf(stderr, "%s: %s lies inside %s, which holds the window's screenshots and recordings%s\n", program.name,
                 file.role.c_str(), role.c_str(), hint);
    return false;
  }
  return true;
}

}  // namespace

bool CheckDistinctFiles(const HostOptions& options, const ProgramInfo& program) {
  std::vector<RunFile> files;
  const auto add = [&files](const std::string& option, const std::string& path) {
    if (path.empty()) return;
    PathTarget target;
    int ignored = 0;
    const std::string folder = ResolveTarget(path, target, ignored) ? target.dir : FolderOf(path);
    files.push_back({option + " " + QuotedText(path), PlaceOf(path), PlaceOf(folder), FolderPathAsItWillBe(folder)});
  };
  add("--rom-font", options.rom_font_path);
  add("--trace", options.trace_path);
  add("--port-log", options.port_log_path);
  add("--present-log", options.present_log_path);
  add("--record", options.record_path);
  for (const ScreenshotRequest& request : options.screenshots) add("--screenshot", request.path);
  for (const ScreenshotRequest& request : options.view_screenshots) add("--view-screenshot", request.path);
  for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    const FilePlace place = PlaceOfDescriptor(fd);
    if (place.known && place.type == S_IFREG) {
      files.push_back({fd == STDOUT_FILENO ? "standard output" : "standard error", place, FilePlace{}, ""});
    }
  }
  const size_t named = files.size();
  if (!options.frames_dir.empty()) {
    files.push_back({"--frames " + QuotedText(options.frames_dir), PlaceOf(options.frames_dir), {}, ""});
  }

  for (size_t i = 0; i < files.size(); ++i) {
    for (size_t j = i + 1; j < files.size(); ++j) {
      const RunFile& a = files[i];
      const RunFile& b = files[j];
      if (a.role.rfind("standard ", 0) == 0 && b.role.rfind("standard ", 0) == 0) continue;  // 2>&1
      if (SamePlace(a.place, b.place) && !MayTakeSeveral(a.place)) {
        std::fprintf(stderr, "%s: %s and %s name the same file\n", program.name, a.role.c_str(), b.role.c_str());
        return false;
      }
    }
  }
  if (!options.frames_dir.empty()) {
    // The folder is created at the start: each name is taken as it will be then.
    const RunFile& frames = files.back();
    const std::string frames_path = FolderPathAsItWillBe(options.frames_dir);
    for (size_t i = 0; i < named; ++i) {
      if (!SamePlace(files[i].folder, frames.place) && !LiesWithin(files[i].folder_path, frames_path)) continue;
      std::fprintf(stderr, "%s: %s lies inside %s, which holds only the frames\n", program.name, files[i].role.c_str(),
                   frames.role.c_str());
      return false;
    }
  }
  return options.headless || CheckCaptureFolder(options, program, files);
}
