// The command line, with CLI11 for its shape and our own readers for the values.
//
// CLI11 collects every value as text; the readers below turn it into our units, so that
// numbers are decimal (a leading zero is not octal, "0x40" is no number) and every bad value
// gets one line that names the option, the value and what was expected.
#include "host/run/options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "host/shared/exit_status.h"
#include "host/shared/key_script.h"
#include "pc/model/machine_presets.h"

namespace {

constexpr char kSecondsHint[] =
    "give SECONDS, a decimal number such as 12 or 2.5 (at most 9 digits before and after the point)";

// Control characters written as \xNN, so that a message stays on one line.
std::string Printable(const std::string& text) {
  std::string printable;
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(c));
      printable += escaped;
    } else {
      printable += c;
    }
  }
  return printable;
}

std::string Quoted(const std::string& text) { return "\"" + Printable(text) + "\""; }

// Digits only, read as decimal, within [min, max]; false with the reason in `error`.
bool ReadWholeNumber(const std::string& option, const std::string& text, const char* unit, uint32_t min,
                     uint32_t max, uint32_t& value, std::string& error) {
  const std::string expected =
      std::string("; give ") + unit + ", a whole number from " + std::to_string(min) + " to " + std::to_string(max);
  if (text.empty()) {
    error = option + " has no value" + expected;
    return false;
  }
  if (!std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; })) {
    error = option + " " + Quoted(text) + " is not a whole number" + expected;
    return false;
  }
  uint64_t number = 0;
  for (const char c : text) {
    number = number * 10 + static_cast<uint64_t>(c - '0');
    if (number > max) break;  // out of range already; also keeps the sum from overflowing
  }
  if (number < min || number > max) {
    error = option + " " + Quoted(text) + " is out of range" + expected;
    return false;
  }
  value = static_cast<uint32_t>(number);
  return true;
}

bool ReadSeconds(const std::string& option, const std::string& text, uint64_t& nanoseconds, std::string& error) {
  if (text.empty()) {
    error = option + " has no value; " + kSecondsHint;
    return false;
  }
  if (!ParseSeconds(text, nanoseconds)) {
    error = option + " " + Quoted(text) + " is not a number of seconds; " + kSecondsHint;
    return false;
  }
  return true;
}

bool ReadName(const std::string& option, const std::string& text, const char* what, std::string& name,
              std::string& error) {
  if (text.empty()) {
    error = option + " has no value; give " + what;
    return false;
  }
  name = text;
  return true;
}

bool ReadScreenshot(const std::string& text, ScreenshotRequest& request, std::string& error) {
  const size_t colon = text.find(':');
  if (text.empty()) {
    error = "--screenshot has no value; give SECONDS:FILE";
    return false;
  }
  if (colon == std::string::npos) {
    error = "--screenshot " + Quoted(text) + " is not SECONDS:FILE";
    return false;
  }
  const std::string time = text.substr(0, colon);
  if (!ParseSeconds(time, request.time_ns)) {
    error = "--screenshot " + Quoted(text) + " has a bad time " + Quoted(time) + "; " + kSecondsHint;
    return false;
  }
  if (colon + 1 == text.size()) {
    error = "--screenshot " + Quoted(text) + " names no file; give SECONDS:FILE";
    return false;
  }
  request.path = text.substr(colon + 1);
  return true;
}

bool ReadKeys(const std::string& text, std::vector<KeyEvent>& events, std::string& error) {
  if (text.empty()) {
    error = "--keys has no value; give a SCRIPT such as 2:tap:space,7:down:esc";
    return false;
  }
  std::string script_error;
  if (!ParseKeyScript(text, events, script_error)) {
    error = "--keys: " + Printable(script_error);
    return false;
  }
  if (events.size() > static_cast<size_t>(kMaxPendingKeyEvents)) {
    error = "--keys gives " + std::to_string(events.size()) + " key events; the keyboard queues at most " +
            std::to_string(kMaxPendingKeyEvents) + " (a tap is two: its press and its release)";
    return false;
  }
  return true;
}

bool EndsInGif(const std::string& path) {
  if (path.size() < 4) return false;
  std::string extension = path.substr(path.size() - 4);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".gif";
}

// An option with a value: CLI11 keeps every occurrence's text, a missing value as "".
struct ValueOption {
  CLI::Option* option;
  bool repeatable;
};

CLI::Option* AddValue(CLI::App& app, std::vector<ValueOption>& all, const std::string& name, const char* type,
                      const std::string& description, bool repeatable = false) {
  CLI::Option* option = app.add_option(name, description)
                            ->type_name(type)
                            ->expected(0, 1)
                            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  all.push_back({option, repeatable});
  return option;
}

// False when an option that takes one value was given more often.
bool GivenAtMostOnce(const ValueOption& value, std::string& error) {
  const std::vector<std::string>& results = value.option->results();
  if (results.size() <= 1 || value.repeatable) return true;
  error = value.option->get_name() + " is given " + std::to_string(results.size()) + " times (";
  for (size_t i = 0; i < results.size(); ++i) error += (i == 0 ? "" : ", ") + Quoted(results[i]);
  error += "); give it once";
  return false;
}

// One line for what CLI11 itself refuses: a name that is no option, a stray argument.
std::string DescribeParseError(const CLI::App& app, const CLI::ParseError& e) {
  if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr) {
    const std::vector<std::string> extras = app.remaining(false);
    if (!extras.empty()) {
      const std::string& first = extras.front();
      if (!first.empty() && first[0] == '-') return Quoted(first) + " is not an option (--help lists them)";
      return Quoted(first) + " is not an option; every value follows its option (--help lists them)";
    }
  }
  // CLI11 says "--headless was given a disallowed flag override" for "--headless=1".
  const std::string message = e.what();
  const std::string flag_with_value = " was given a disallowed flag override";
  if (message.size() > flag_with_value.size() &&
      message.compare(message.size() - flag_with_value.size(), flag_with_value.size(), flag_with_value) == 0) {
    return "--" + message.substr(0, message.size() - flag_with_value.size()) + " takes no value";
  }
  return Printable(message) + " (--help lists the options)";
}

// One line a machine and a bus for --help.
std::string MachineList() {
  std::string text = "Machines (--machine; the default is " + std::string(kDefaultMachine.name) + "):";
  for (const MachinePreset& preset : kMachinePresets) {
    text += "\n  " + std::string(preset.name) + ": " + std::to_string(preset.cycles_per_ms) + " cycles a millisecond, " +
            VideoBusOf(preset.bus).name + " bus; " + preset.about;
  }
  text += "\nVideo buses (--video-bus):";
  for (const VideoBusInfo& bus : kVideoBuses) text += "\n  " + std::string(bus.name) + ": " + bus.about;
  return text;
}

std::string MachineNames() {
  std::string names;
  for (const MachinePreset& preset : kMachinePresets) names += (names.empty() ? "" : ", ") + std::string(preset.name);
  return names;
}

std::string VideoBusNames() {
  std::string names;
  for (const VideoBusInfo& bus : kVideoBuses) names += (names.empty() ? "" : ", ") + std::string(bus.name);
  return names;
}

}  // namespace

MachineConfig MachineConfigFromOptions(const HostOptions& options) {
  MachineConfig config =
      ChooseMachine(options.machine.c_str(), options.cycles_per_ms, options.video_bus.c_str());
  config.speed_percent = options.speed_percent;
  return config;
}

CommandLineResult ParseCommandLine(int argc, const char* const* argv, const ProgramInfo& program,
                                   HostOptions& options) {
  CLI::App app{std::string("Plays ") + program.name +
                   ", an MS-DOS VGA program, on an emulated 386 PC with VGA: in a window, or headless.",
               program.name};
  app.get_formatter()->column_width(30);
  app.set_version_flag("--version", std::string(program.name) + " " + VKR_VERSION);
  std::vector<ValueOption> values;
  app.add_flag("--headless", options.headless, "Run without a window and without waiting for the wall clock");
  CLI::Option* keys = AddValue(
      app, values, "--keys", "SCRIPT",
      "Key script: comma-separated SECONDS:down:KEY, SECONDS:up:KEY or SECONDS:tap:KEY at emulated seconds from "
      "the program's start (keys: esc enter space a-z 0-9 f1-f12 up down left right lshift lctrl lalt "
      "ctrl-break, and more); a tap holds the key 0.1 s and counts as two of the at most " +
          std::to_string(kMaxPendingKeyEvents) + " events");
  CLI::Option* until = AddValue(app, values, "--until", "SECONDS",
                                "Stop at this emulated time if the program has not ended (status 124); like the "
                                "--keys times it counts from the program's start, the DOS prompt before it "
                                "takes no time");
  CLI::Option* trace =
      AddValue(app, values, "--trace", "FILE",
               "Write one line per refresh: number, time in ns, mode, CRC-32 of the frame and of the DAC");
  CLI::Option* port_log = AddValue(app, values, "--port-log", "FILE",
                                   "Write one line per read of keyboard port 60h: time in ns and the byte read");
  CLI::Option* frames =
      AddValue(app, values, "--frames", "DIR", "Write every refresh as DIR/NNNNNN.png (indexed, the DAC as palette)");
  CLI::Option* screenshot = AddValue(app, values, "--screenshot", "SECONDS:FILE",
                                     "Write the picture displayed at that time; repeat the option for more", true);
  CLI::Option* record =
      AddValue(app, values, "--record", "FILE",
               "Record the run: an animated GIF (.gif), or a video (.mp4, .webm, .mkv) through ffmpeg");
  CLI::Option* record_start = AddValue(app, values, "--record-start", "SECONDS",
                                       "With --record: leave the refreshes before this emulated time out (default 0)");
  CLI::Option* gif_scale = AddValue(app, values, "--gif-scale", "N",
                                    "With a .gif --record: 2 gives 640x400 (both modes exact), 1 gives 320x200 "
                                    "(small files) (default 2)");
  CLI::Option* video_size = AddValue(app, values, "--video-size", "WxH",
                                     "With a video --record: its size, even numbers from 160x100 to 7680x4320, "
                                     "always shown at 4:3 (default 1600x1200, where every 320x200 pixel is a 5 x 6 "
                                     "block)");
  CLI::Option* memory = AddValue(app, values, "--memory", "KB", "Conventional memory in KB, 64 to 640 (default 640)");
  CLI::Option* rom_font = AddValue(app, values, "--rom-font", "FILE",
                                   "A 4096-byte 8x16 glyph table replacing the built-in ROM font");
  CLI::Option* machine = AddValue(app, values, "--machine", "NAME",
                                  std::string("The emulated PC, its CPU speed and video bus together (see Machines "
                                              "below; default ") + kDefaultMachine.name + ")");
  CLI::Option* cycles = AddValue(app, values, "--cycles", "N",
                                 "CPU speed in cycles a millisecond, 100 to 2000000, as DOSBox's cycles=fixed N "
                                 "(replaces the machine's)");
  CLI::Option* video_bus = AddValue(app, values, "--video-bus", "NAME",
                                    "Bus time of stores to video memory: " + VideoBusNames() +
                                        " (replaces the machine's)");
  CLI::Option* speed = AddValue(app, values, "--speed", "PERCENT",
                                "The whole machine's speed, 10 to 1000 percent: CPU, port delays and bus (default "
                                "100)");
  app.add_flag("--integer-scaling", options.integer_scaling, "Window: scale by whole numbers only");
  app.add_flag("--fullscreen", options.fullscreen, "Window: start in fullscreen (Alt+Enter toggles)");
  CLI::Option* window_scale = AddValue(app, values, "--window-scale", "N",
                                       "Window: initial size in multiples of 320x240, 1 to 8, made smaller when the "
                                       "screen's usable area cannot hold it (default 3)");
  CLI::Option* capture_dir =
      AddValue(app, values, "--capture-dir", "DIR",
               "Window: the folder for screenshots (Ctrl+F5) and GIF recordings (Ctrl+F6), created if missing "
               "(default capture)");
  app.add_flag("--pause-on-focus-loss", options.pause_on_focus_loss,
               "Window: pause while the window does not have the keyboard focus");
  for (CLI::Option* flag : {app.get_option("--headless"), app.get_option("--integer-scaling"),
                            app.get_option("--fullscreen"), app.get_option("--pause-on-focus-loss")}) {
    flag->disable_flag_override()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  }
  app.footer(
      MachineList() + "\n\n" +
      "Numbers are decimal; every option with a value needs a non-empty one.\n\n"
      "Exit status: the program's own exit code when it ends (0; intro: 203 out of memory, 255 after "
      "Ctrl-Break), 2 bad usage or input file, 3 no display, 4 an output (or standard output) could not be "
      "written, 124 time limit reached, 125 window closed, 128+N a signal N ended the run (129 SIGHUP, 130 "
      "SIGINT, 143 SIGTERM; a second signal ends it at once).\n\n"
      "Output files are written under a temporary name in their folder and renamed into place when complete: "
      "nothing half-written stays. A symlink is followed (the link stays); a device or FIFO such as /dev/null "
      "is written to directly. No two inputs or outputs may be the same file, and nothing may lie inside the "
      "--frames folder (status 2). A run stopped by the window or a signal keeps what it wrote: the trace, the "
      "port log, the frames, and the recording as a shorter file. A recording that got no frame (--record-start "
      "after the end) is an error and leaves no file.\n\n"
      "Window keys (never passed to the program): Alt+Enter fullscreen, Alt+Pause pause and resume, "
      "Ctrl+F5 screenshot, Ctrl+F6 start or stop a GIF recording, Ctrl+F11 slower, Ctrl+F12 faster.");

  CommandLineResult result;
  const auto fail = [&result, &program](const std::string& message) {
    result.run = false;
    result.status = kExitUsage;
    result.error = std::string(program.name) + ": " + message;
    return result;
  };
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    result.run = false;
    result.output = app.help();
    return result;
  } catch (const CLI::CallForVersion&) {
    result.run = false;
    result.output = app.version() + "\n";
    return result;
  } catch (const CLI::ParseError& e) {
    return fail(DescribeParseError(app, e));
  }

  std::string error;
  for (const ValueOption& value : values) {
    if (!GivenAtMostOnce(value, error)) return fail(error);
  }
  const auto given = [](const CLI::Option* option) { return option->count() > 0; };
  const auto value_of = [](const CLI::Option* option) {
    return option->results().empty() ? std::string() : option->results().front();
  };
  if (given(keys) && !ReadKeys(value_of(keys), options.key_events, error)) return fail(error);
  if (given(until) && !ReadSeconds("--until", value_of(until), options.until_ns, error)) return fail(error);
  if (given(trace) && !ReadName("--trace", value_of(trace), "a FILE", options.trace_path, error)) return fail(error);
  if (given(port_log) && !ReadName("--port-log", value_of(port_log), "a FILE", options.port_log_path, error)) {
    return fail(error);
  }
  if (given(frames) && !ReadName("--frames", value_of(frames), "a DIR", options.frames_dir, error)) {
    return fail(error);
  }
  for (const std::string& request_text : screenshot->results()) {
    ScreenshotRequest request;
    if (!ReadScreenshot(request_text, request, error)) return fail(error);
    options.screenshots.push_back(request);
  }
  if (given(record) && !ReadName("--record", value_of(record), "a FILE", options.record_path, error)) {
    return fail(error);
  }
  if (given(record_start)) {
    if (!ReadSeconds("--record-start", value_of(record_start), options.record_start_ns, error)) return fail(error);
    if (!given(record)) return fail("--record-start " + Quoted(value_of(record_start)) + " needs --record");
  }
  if (given(gif_scale)) {
    uint32_t scale = 0;
    if (!ReadWholeNumber("--gif-scale", value_of(gif_scale), "N", 1, 2, scale, error)) return fail(error);
    if (!given(record)) return fail("--gif-scale " + Quoted(value_of(gif_scale)) + " needs a .gif --record");
    if (!EndsInGif(options.record_path)) {
      return fail("--gif-scale " + Quoted(value_of(gif_scale)) + " needs a .gif --record, not " +
                  Quoted(options.record_path));
    }
    options.gif_scale = static_cast<int>(scale);
  }
  if (given(video_size)) {
    const std::string& text = value_of(video_size);
    const size_t x = text.find('x');
    uint32_t width = 0, height = 0;
    std::string ignored;
    if (x == std::string::npos || !ReadWholeNumber("--video-size", text.substr(0, x), "W", 160, 7680, width, ignored) ||
        !ReadWholeNumber("--video-size", text.substr(x + 1), "H", 100, 4320, height, ignored) || width % 2 != 0 ||
        height % 2 != 0) {
      return fail("--video-size " + Quoted(text) + " is not WxH with even sizes from 160x100 to 7680x4320");
    }
    if (!given(record) || EndsInGif(options.record_path)) {
      return fail("--video-size " + Quoted(text) + " needs a video --record (.mp4, .webm or .mkv)");
    }
    options.video_width = static_cast<int>(width);
    options.video_height = static_cast<int>(height);
  }
  if (given(memory) && !ReadWholeNumber("--memory", value_of(memory), "KB", 64, 640, options.memory_kb, error)) {
    return fail(error);
  }
  if (given(rom_font) && !ReadName("--rom-font", value_of(rom_font), "a FILE", options.rom_font_path, error)) {
    return fail(error);
  }
  if (given(machine)) {
    if (!ReadName("--machine", value_of(machine), "a NAME", options.machine, error)) return fail(error);
    if (FindMachinePreset(options.machine.c_str()) == nullptr) {
      return fail("--machine " + Quoted(options.machine) + " is not a machine; give one of " + MachineNames());
    }
  }
  if (given(cycles) &&
      !ReadWholeNumber("--cycles", value_of(cycles), "N", 100, 2000000, options.cycles_per_ms, error)) {
    return fail(error);
  }
  if (given(video_bus)) {
    if (!ReadName("--video-bus", value_of(video_bus), "a NAME", options.video_bus, error)) return fail(error);
    if (FindVideoBus(options.video_bus.c_str()) == nullptr) {
      return fail("--video-bus " + Quoted(options.video_bus) + " is not a bus; give one of " + VideoBusNames());
    }
  }
  if (given(speed) &&
      !ReadWholeNumber("--speed", value_of(speed), "PERCENT", 10, 1000, options.speed_percent, error)) {
    return fail(error);
  }
  if (given(window_scale)) {
    uint32_t scale = 0;
    if (!ReadWholeNumber("--window-scale", value_of(window_scale), "N", 1, 8, scale, error)) return fail(error);
    options.window_scale = static_cast<int>(scale);
  }
  if (given(capture_dir) &&
      !ReadName("--capture-dir", value_of(capture_dir), "a DIR", options.capture_dir, error)) {
    return fail(error);
  }
  return result;
}

bool ParseHostOptions(int argc, char** argv, const ProgramInfo& program, HostOptions& options, int* status) {
  const CommandLineResult result = ParseCommandLine(argc, argv, program, options);
  std::fputs(result.output.c_str(), stdout);
  if (!result.error.empty()) std::fprintf(stderr, "%s\n", result.error.c_str());
  *status = result.status;
  return result.run;
}
