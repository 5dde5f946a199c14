// The command line, with CLI11.
#include "host/common/options.h"

#include <CLI/CLI.hpp>

#include <cstdio>

#include "host/common/exit_status.h"
#include "host/common/key_script.h"

namespace {

// CLI11 checks formats; these turn the checked text into our units, naming the bad part.
bool ParseScreenshot(const std::string& text, ScreenshotRequest& request, std::string& error) {
  // The first colon splits the text, so the file name may contain colons itself: "1.5:a:b.png"
  // means time 1.5 and file "a:b.png". A missing colon or nothing after it is refused here; the
  // time before it is judged by ParseSeconds.
  const size_t colon = text.find(':');
  if (colon == std::string::npos || colon + 1 == text.size()) {
    error = "--screenshot \"" + text + "\" is not SECONDS:FILE";
    return false;
  }
  if (!ParseSeconds(text.substr(0, colon), request.time_ns)) {
    error = "--screenshot \"" + text + "\" has a bad time \"" + text.substr(0, colon) + "\"";
    return false;
  }
  request.path = text.substr(colon + 1);
  return true;
}

}  // namespace

// Returns true when the run can go ahead. On false, `*status` holds the exit status: 0 after help
// or version, kExitUsage after a bad argument. `options` may then be partly filled, so it is not
// for use; on true, `*status` is left untouched.
bool ParseHostOptions(int argc, char** argv, const ProgramInfo& program, HostOptions& options, int* status) {
  CLI::App app{std::string("Plays ") + program.name +
                   ", an MS-DOS VGA program, on an emulated 386 PC with VGA: in a window, or headless.",
               program.name};
  app.get_formatter()->column_width(34);
  app.set_version_flag("--version", std::string(program.name) + " " + VKR_VERSION);
  // These are taken as plain text and converted after the parse. CLI11 keeps references to the
  // variables bound below and writes to them inside app.parse, so they must live until it returns.
  std::string keys, until, rom_font;
  std::vector<std::string> screenshots;
  app.add_flag("--headless", options.headless, "Run without a window and without waiting for the wall clock");
  app.add_option("--keys", keys,
                 "Key script: comma-separated SECONDS:down:KEY, SECONDS:up:KEY or SECONDS:tap:KEY at emulated "
                 "seconds since power-on (keys: esc enter space a-z 0-9 f1-f12 up down left right lshift "
                 "lctrl lalt ctrl-break, and more)")
      ->type_name("SCRIPT");
  app.add_option("--until", until, "Stop after this many emulated seconds if the program has not ended (status 124)")
      ->type_name("SECONDS");
  app.add_option("--trace", options.trace_path,
                 "Write one line per refresh: number, time in ns, mode, CRC-32 of the frame and of the DAC")
      ->type_name("FILE");
  app.add_option("--port-log", options.port_log_path,
                 "Write one line per read of keyboard port 60h: time in ns and the byte read")
      ->type_name("FILE");
  app.add_option("--frames", options.frames_dir, "Write every refresh as DIR/NNNNNN.png (indexed, the DAC as palette)")
      ->type_name("DIR");
  app.add_option("--screenshot", screenshots, "Write the picture displayed at that time (repeatable)")
      ->type_name("SECONDS:FILE");
  // Only stored here. The rules on extensions, and on which sizes suit a .webm, are in
  // IsRecordingExtension and RecordSizeProblem.
  app.add_option("--record", options.record_path,
                 "Record the run: an animated GIF (.gif), or a video (.mp4, .webm, .mkv) through ffmpeg")
      ->type_name("FILE");
  std::string record_start;
  app.add_option("--record-start", record_start, "Leave the refreshes before this emulated time out of the recording")
      ->type_name("SECONDS");
  // The default shown in the help is read from `options` at this point, so the caller's struct
  // must already hold its defaults. The same goes for the other options with capture_default_str.
  app.add_option("--gif-scale", options.gif_scale,
                 "GIF size: 2 gives 640x400 (both modes exact), 1 gives 320x200 (small files)")
      ->capture_default_str()
      ->check(CLI::Range(1, 2))
      ->type_name("N");
  // A callback, because one argument fills two fields. It runs during app.parse, and its
  // ValidationError is a ParseError, so a bad size ends in the same handler as any other usage
  // error.
  app.add_option_function<std::string>(
         "--video-size",
         [&options](const std::string& text) {
           int width = 0, height = 0;
           char x = 0, rest = 0;
           // Exactly three conversions must succeed. "1600x1200" gives 3; "1600x" stops at 2;
           // "1600x1200p" gives 4, because the last %c catches trailing text. Sizes must be even
           // since 4:2:0 video stores colour at half the width and height; this is asked whatever
           // the file kind, which is not looked at here.
           if (std::sscanf(text.c_str(), "%d%c%d%c", &width, &x, &height, &rest) != 3 || x != 'x' ||
               width < 160 || width > 7680 || height < 100 || height > 4320 || width % 2 != 0 || height % 2 != 0) {
             throw CLI::ValidationError("--video-size", "\"" + text + "\" is not WIDTHxHEIGHT with even sizes from "
                                                        "160x100 to 7680x4320");
           }
           // Reached only when both numbers have passed, so a bad size never changes half of the
           // pair.
           options.video_width = width;
           options.video_height = height;
         },
         "Video size; shown at 4:3 whatever the size (default 1600x1200, where every 320x200 pixel is a 5 x 6 block)")
      ->type_name("WxH");
  // CLI::Range includes both ends: 64 and 640 are accepted, 641 is a parse error.
  app.add_option("--memory", options.memory_kb, "Conventional memory in KB")
      ->capture_default_str()
      ->check(CLI::Range(64, 640))
      ->type_name("KB");
  app.add_option("--rom-font", options.rom_font_path, "A 4096-byte 8x16 glyph table replacing the built-in ROM font")
      ->type_name("FILE");
  // A percentage, so 100 is the reference speed, 10 a tenth of it and 1000 ten times it.
  app.add_option("--speed", options.speed_percent, "Emulated machine speed in percent of a fast 486")
      ->capture_default_str()
      ->check(CLI::Range(10, 1000))
      ->type_name("PERCENT");
  app.add_flag("--integer-scaling", options.integer_scaling, "Window: scale by whole numbers only");
  app.add_flag("--fullscreen", options.fullscreen, "Window: start in fullscreen (Alt+Enter toggles)");
  app.add_option("--window-scale", options.window_scale, "Window: initial size in multiples of 320x240")
      ->capture_default_str()
      ->check(CLI::Range(1, 8))
      ->type_name("N");
  app.add_option("--capture-dir", options.capture_dir,
                 "Window: the folder for screenshots (Ctrl+F5) and GIF recordings (Ctrl+F6), created if missing")
      ->capture_default_str()
      ->type_name("DIR");
  app.add_flag("--pause-on-focus-loss", options.pause_on_focus_loss,
               "Window: pause while the window does not have the keyboard focus");
  app.footer(
      "Exit status: the program's own exit code when it ends (0; intro: 203 out of memory, 255 after "
      "Ctrl-Break), 2 bad usage or input file, 3 no display, 4 an output could not be written, 124 time "
      "limit reached, 125 window closed, 130 SIGINT, 143 SIGTERM.\n\n"
      "Window keys (never passed to the program): Alt+Enter fullscreen, Alt+Pause pause and resume, "
      "Ctrl+F5 screenshot, Ctrl+F6 start or stop a GIF recording, Ctrl+F11 slower, Ctrl+F12 faster.");
  // The order of the handlers matters: CLI11 reports help and version as exceptions that also
  // derive from ParseError. With the general handler first, --help would end with the usage status
  // and an error on stderr.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    // Requested text goes to stdout, while the error messages below go to stderr with the
    // program's name in front.
    std::printf("%s", app.help().c_str());
    *status = 0;
    return false;
  } catch (const CLI::CallForVersion&) {
    std::printf("%s\n", app.version().c_str());
    *status = 0;
    return false;
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "%s: %s\n", program.name, e.what());
    *status = kExitUsage;
    return false;
  }
  std::string error;
  // An option that was not given leaves its string empty; the conversion is then skipped and the
  // field in `options` keeps its default. The two times below work the same way.
  if (!keys.empty() && !ParseKeyScript(keys, options.key_events, error)) {
    std::fprintf(stderr, "%s: --keys: %s\n", program.name, error.c_str());
    *status = kExitUsage;
    return false;
  }
  if (!until.empty() && !ParseSeconds(until, options.until_ns)) {
    std::fprintf(stderr, "%s: --until \"%s\" is not a number of seconds\n", program.name, until.c_str());
    *status = kExitUsage;
    return false;
  }
  if (!record_start.empty() && !ParseSeconds(record_start, options.record_start_ns)) {
    std::fprintf(stderr, "%s: --record-start \"%s\" is not a number of seconds\n", program.name, record_start.c_str());
    *status = kExitUsage;
    return false;
  }
  // Requests are converted in the order CLI11 collected them. The first bad one ends the parse,
  // with those before it already in `options.screenshots`.
  for (const std::string& text : screenshots) {
    ScreenshotRequest request;
    if (!ParseScreenshot(text, request, error)) {
      // ParseScreenshot's message already names the option and quotes the text, so unlike the
      // messages above it gets only the program's name as a prefix.
      std::fprintf(stderr, "%s: %s\n", program.name, error.c_str());
      *status = kExitUsage;
      return false;
    }
    options.screenshots.push_back(request);
  }
  return true;
}
