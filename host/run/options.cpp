// The command line as a table: each option's name, value, field, range and help text in one
// row. CLI11 gives the shape (names, flags, one value each, --help, --version); the rows'
// readers turn the text into our units, so that numbers are decimal (a leading zero is not
// octal, "0x40" is no number) and every bad value gets one line that names the option, the
// value and what was expected. The readers run after CLI11's parse, in the table's order,
// so that --help wins over any bad value beside it.
#include "host/run/options.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/capture/recording.h"
#include "host/run/manual_page.h"
#include "host/shared/decimal_number.h"
#include "host/shared/exit_status.h"
#include "host/shared/key_script.h"
#include "host/shared/printable_text.h"
#include "host/shared/standard_streams.h"
#include "pc/model/machine_presets.h"
#include "vkr_version.h"

namespace {

constexpr char kSecondsHint[] =
    "give SECONDS, a decimal number such as 12, 2.5, .5 or 5. (at most 9 digits before and after the point)";

struct OptionRow;

// Reads one value of the row's option into `options`; false with the reason in `error`.
using ValueReader =
    std::function<bool(const OptionRow& row, const std::string& text, HostOptions& options, std::string& error)>;

// What an option means only together with --record.
enum class Needs { kNothing, kRecord, kGifRecord, kVideoRecord };

struct OptionRow {
  std::string name;             // "--speed"
  const char* value_name;       // "PERCENT" in --help and in messages; nullptr for a flag
  std::string help;
  bool HostOptions::*flag;      // a flag's field
  ValueReader read;             // a value's reader, which knows its field and range
  Needs needs;
  bool repeatable;              // every occurrence is read (--screenshot)
};

OptionRow Flag(const char* name, bool HostOptions::*field, std::string help) {
  return {name, nullptr, std::move(help), field, nullptr, Needs::kNothing, false};
}

OptionRow Value(const char* name, const char* value_name, ValueReader read, std::string help,
                Needs needs = Needs::kNothing) {
  return {name, value_name, std::move(help), nullptr, std::move(read), needs, false};
}

OptionRow Repeatable(OptionRow row) {
  row.repeatable = true;
  return row;
}

// Digits only, read as decimal, within [min, max]; false with the reason in `error`.
bool ReadWholeNumber(const std::string& option, const std::string& text, const char* unit, uint32_t min,
                     uint32_t max, uint32_t& value, std::string& error) {
  const std::string expected =
      std::string("; give ") + unit + ", a whole number from " + std::to_string(min) + " to " + std::to_string(max);
  switch (ReadDecimal(text, min, max, value)) {
    case DecimalReading::kNumber:
      return true;
    case DecimalReading::kEmpty:
      error = option + " has no value" + expected;
      return false;
    case DecimalReading::kNotANumber:
      error = option + " " + QuotedText(text) + " is not a whole number" + expected;
      return false;
    case DecimalReading::kOutOfRange:
      break;
  }
  error = option + " " + QuotedText(text) + " is out of range" + expected;
  return false;
}

template <typename Number>
ValueReader WholeNumber(Number HostOptions::*field, uint32_t min, uint32_t max) {
  return [field, min, max](const OptionRow& row, const std::string& text, HostOptions& options, std::string& error) {
    uint32_t number = 0;
    if (!ReadWholeNumber(row.name, text, row.value_name, min, max, number, error)) return false;
    options.*field = static_cast<Number>(number);
    return true;
  };
}

bool ReadSeconds(const std::string& option, const std::string& text, uint64_t& nanoseconds, std::string& error) {
  if (text.empty()) {
    error = option + " has no value; " + kSecondsHint;
    return false;
  }
  if (!ParseSeconds(text, nanoseconds)) {
    error = option + " " + QuotedText(text) + " is not a number of seconds; " + kSecondsHint;
    return false;
  }
  return true;
}

ValueReader Seconds(uint64_t HostOptions::*field) {
  return [field](const OptionRow& row, const std::string& text, HostOptions& options, std::string& error) {
    return ReadSeconds(row.name, text, options.*field, error);
  };
}

bool ReadName(const OptionRow& row, const std::string& text, std::string& name, std::string& error) {
  if (text.empty()) {
    error = row.name + " has no value; give a " + row.value_name;
    return false;
  }
  name = text;
  return true;
}

ValueReader Name(std::string HostOptions::*field) {
  return [field](const OptionRow& row, const std::string& text, HostOptions& options, std::string& error) {
    return ReadName(row, text, options.*field, error);
  };
}

// A name from a list: `known` tells whether the list has it, `what` and `names` say what it is.
ValueReader NameFromList(std::string HostOptions::*field, std::function<bool(const std::string&)> known,
                         const char* what, std::string names) {
  return [=](const OptionRow& row, const std::string& text, HostOptions& options, std::string& error) {
    if (!ReadName(row, text, options.*field, error)) return false;
    if (known(text)) return true;
    error = row.name + " " + QuotedText(text) + " is not " + what + "; give one of " + names;
    return false;
  };
}

bool ReadKeys(const OptionRow& row, const std::string& text, HostOptions& options, std::string& error) {
  if (text.empty()) {
    error = row.name + " has no value; give a SCRIPT such as 2:tap:space,7:down:esc";
    return false;
  }
  std::string script_error;
  if (!ParseKeyScript(text, options.key_events, script_error)) {
    error = row.name + ": " + PrintableText(script_error);
    return false;
  }
  if (options.key_events.size() > static_cast<size_t>(kMaxPendingKeyEvents)) {
    error = row.name + " gives " + std::to_string(options.key_events.size()) +
            " key events; the keyboard queues at most " + std::to_string(kMaxPendingKeyEvents) +
            " (a tap is two: its press and its release)";
    return false;
  }
  return true;
}

// SECONDS:FILE into `screenshots` (--screenshot, --view-screenshot).
bool ReadScreenshot(const OptionRow& row, const std::string& text, std::vector<ScreenshotRequest>& screenshots,
                    std::string& error) {
  const size_t colon = text.find(':');
  if (text.empty()) {
    error = row.name + " has no value; give SECONDS:FILE";
    return false;
  }
  if (colon == std::string::npos) {
    error = row.name + " " + QuotedText(text) + " is not SECONDS:FILE";
    return false;
  }
  ScreenshotRequest request;
  const std::string time = text.substr(0, colon);
  if (!ParseSeconds(time, request.time_ns)) {
    error = row.name + " " + QuotedText(text) + " has a bad time " + QuotedText(time) + "; " + kSecondsHint;
    return false;
  }
  if (colon + 1 == text.size()) {
    error = row.name + " " + QuotedText(text) + " names no file; give SECONDS:FILE";
    return false;
  }
  request.path = text.substr(colon + 1);
  screenshots.push_back(request);
  return true;
}

ValueReader Screenshots(std::vector<ScreenshotRequest> HostOptions::*field) {
  return [field](const OptionRow& row, const std::string& text, HostOptions& options, std::string& error) {
    return ReadScreenshot(row, text, options.*field, error);
  };
}

bool ReadLook(const OptionRow& row, const std::string& text, HostOptions& options, std::string& error) {
  Look look = Look::kCrt;
  if (text.empty()) {
    error = row.name + " has no value; give crt or sharp";
    return false;
  }
  if (!LookFromName(text, look)) {
    error = row.name + " " + QuotedText(text) + " is not a look; give crt or sharp";
    return false;
  }
  options.look = look;
  return true;
}

// The kind of recording is known before anything runs.
bool ReadRecording(const OptionRow& row, const std::string& text, HostOptions& options, std::string& error) {
  if (!ReadName(row, text, options.record_path, error)) return false;
  if (IsRecordingExtension(RecordingExtension(text))) return true;
  error = row.name + " " + QuotedText(text) + " is no kind of recording; give a file name ending in " + kRecordingKinds;
  return false;
}

bool IsGifRecording(const std::string& path) { return RecordingExtension(path) == ".gif"; }

// A video's stored size. Memory bounds it: ffmpeg's encoders keep many frames in flight, and
// at 3840x2880 x264 with 4:4:4 colour (.mkv) took about 2.8 GB here (7680x4320: over 4.7 GB).
constexpr uint32_t kFewestVideoColumns = 160, kFewestVideoRows = 100;
constexpr uint32_t kMostVideoColumns = 3840, kMostVideoRows = 2880;

// One side of WxH: an even decimal number of at least `fewest`.
bool ReadVideoSide(const std::string& text, uint32_t fewest, uint32_t& side) {
  return ReadDecimal(text, fewest, UINT32_MAX, side) == DecimalReading::kNumber && side % 2 == 0;
}

bool ReadVideoSize(const OptionRow& row, const std::string& text, HostOptions& options, std::string& error) {
  const std::string bound = std::to_string(kMostVideoColumns) + "x" + std::to_string(kMostVideoRows);
  const size_t x = text.find('x');
  uint32_t width = 0, height = 0;
  if (x == std::string::npos || !ReadVideoSide(text.substr(0, x), kFewestVideoColumns, width) ||
      !ReadVideoSide(text.substr(x + 1), kFewestVideoRows, height)) {
    error = row.name + " " + QuotedText(text) + " is not WxH with even sizes from " + std::to_string(kFewestVideoColumns) +
            "x" + std::to_string(kFewestVideoRows) + " to " + bound;
    return false;
  }
  if (width > kMostVideoColumns || height > kMostVideoRows) {
    error = row.name + " " + QuotedText(text) + " is larger than " + bound +
            ", the largest video (ffmpeg needs about 3 GB of memory for that one)";
    return false;
  }
  options.video_width = static_cast<int>(width);
  options.video_height = static_cast<int>(height);
  return true;
}

// The picture of a view screenshot, and of Ctrl+F5's RGB one: any whole sizes in this range.
constexpr uint32_t kFewestViewColumns = 160, kFewestViewRows = 100;
constexpr uint32_t kMostViewColumns = 3840, kMostViewRows = 2880;

bool ReadViewSize(const OptionRow& row, const std::string& text, HostOptions& options, std::string& error) {
  const std::string range = std::to_string(kFewestViewColumns) + "x" + std::to_string(kFewestViewRows) + " to " +
                            std::to_string(kMostViewColumns) + "x" + std::to_string(kMostViewRows);
  const size_t x = text.find('x');
  const std::string width_text = x == std::string::npos ? "" : text.substr(0, x);
  const std::string height_text = x == std::string::npos ? "" : text.substr(x + 1);
  uint32_t width = 0, height = 0;
  const DecimalReading read_width = ReadDecimal(width_text, kFewestViewColumns, kMostViewColumns, width);
  const DecimalReading read_height = ReadDecimal(height_text, kFewestViewRows, kMostViewRows, height);
  const auto digits = [](DecimalReading reading) {
    return reading == DecimalReading::kNumber || reading == DecimalReading::kOutOfRange;
  };
  if (!digits(read_width) || !digits(read_height)) {
    error = row.name + " " + QuotedText(text) + " is not WxH; give the view's size in whole pixels, from " + range;
    return false;
  }
  if (read_width != DecimalReading::kNumber || read_height != DecimalReading::kNumber) {
    error = row.name + " " + QuotedText(text) + " is out of range; give a view from " + range;
    return false;
  }
  options.view_width = static_cast<int>(width);
  options.view_height = static_cast<int>(height);
  return true;
}

// False with the reason when the row's option is given without the recording it is for.
bool CheckNeeds(const OptionRow& row, const std::string& text, const HostOptions& options, std::string& error) {
  const std::string& record = options.record_path;
  const std::string given = row.name + " " + QuotedText(text);
  switch (row.needs) {
    case Needs::kNothing:
      return true;
    case Needs::kRecord:
      if (!record.empty()) return true;
      error = given + " needs --record";
      return false;
    case Needs::kGifRecord:
      if (IsGifRecording(record)) return true;
      error = given + " needs a .gif --record" + (record.empty() ? "" : ", not " + QuotedText(record));
      return false;
    case Needs::kVideoRecord:
      if (!record.empty() && !IsGifRecording(record)) return true;
      error = given + " needs a video --record (.mp4, .webm or .mkv)";
      return false;
  }
  return true;
}

// One line for what CLI11 itself refuses: a name that is no option, a stray argument.
std::string DescribeParseError(const CLI::App& app, const CLI::ParseError& e) {
  if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr) {
    const std::vector<std::string> extras = app.remaining(false);
    if (!extras.empty()) {
      const std::string& first = extras.front();
      if (!first.empty() && first[0] == '-') return QuotedText(first) + " is not an option (--help lists them)";
      return QuotedText(first) + " is not an option; every value follows its option (--help lists them)";
    }
  }
  // CLI11 says "--headless was given a disallowed flag override" for "--headless=1".
  const std::string message = e.what();
  const std::string flag_with_value = " was given a disallowed flag override";
  if (message.size() > flag_with_value.size() &&
      message.compare(message.size() - flag_with_value.size(), flag_with_value.size(), flag_with_value) == 0) {
    return "--" + message.substr(0, message.size() - flag_with_value.size()) + " takes no value";
  }
  return PrintableText(message) + " (--help lists the options)";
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

// Every option in the order of --help. A window-only option says so at the start of its text.
std::vector<OptionRow> OptionTable() {
  using O = HostOptions;
  return {
      Flag("--headless", &O::headless, "Run without a window and without waiting for the wall clock"),
      Value("--keys", "SCRIPT", ReadKeys,
            "Key script: comma-separated SECONDS:down:KEY, SECONDS:up:KEY or SECONDS:tap:KEY at emulated seconds "
            "from the program's start (keys: esc enter space a-z 0-9 f1-f12 up down left right lshift lctrl lalt "
            "ctrl-break, and more); a tap holds the key 0.1 s and counts as two of the at most " +
                std::to_string(kMaxPendingKeyEvents) + " events"),
      Value("--until", "SECONDS", Seconds(&O::until_ns),
            "Stop at this emulated time if the program has not ended (status 124); like the --keys times it "
            "counts from the program's start, the DOS prompt before it takes no time"),
      Value("--trace", "FILE", Name(&O::trace_path),
            "Write one line per refresh: number, time in ns, mode, CRC-32 of the frame and of the DAC"),
      Value("--port-log", "FILE", Name(&O::port_log_path),
            "Write one line per read of keyboard port 60h: time in ns and the byte read"),
      Value("--frames", "DIR", Name(&O::frames_dir),
            "Write every refresh as DIR/NNNNNN.png (indexed, the DAC as palette)"),
      Repeatable(Value("--screenshot", "SECONDS:FILE", Screenshots(&O::screenshots),
                       "Write the picture displayed at that time; repeat the option for more")),
      Repeatable(Value("--view-screenshot", "SECONDS:FILE", Screenshots(&O::view_screenshots),
                       "Write the picture displayed at that time as the window shows it: an RGB PNG at "
                       "--view-size in --look; repeat the option for more")),
      Value("--view-size", "WxH", ReadViewSize,
            "The size of --view-screenshot and Ctrl+F5's RGB picture, from " + std::to_string(kFewestViewColumns) +
                "x" + std::to_string(kFewestViewRows) + " to " + std::to_string(kMostViewColumns) + "x" +
                std::to_string(kMostViewRows) + ", the picture at 4:3 in it, black around (default 1600x1200)"),
      Value("--look", "crt|sharp", ReadLook,
            "How RGB pictures are drawn: crt (the monitor's 400 lines) or sharp (every pixel a block of "
            "colour); given, for the window, view screenshots and videos alike (default: crt, and sharp for "
            "videos)"),
      Value("--record", "FILE", ReadRecording,
            "Record the run: an animated GIF (.gif), or a video (.mp4, .webm, .mkv) through ffmpeg"),
      Value("--record-start", "SECONDS", Seconds(&O::record_start_ns),
            "With --record: leave the refreshes before this emulated time out (default 0)", Needs::kRecord),
      Value("--gif-scale", "N", WholeNumber(&O::gif_scale, 1, 2),
            "With a .gif --record: 2 gives 640x400 (both modes exact), 1 gives 320x200 (small files) (default 2)",
            Needs::kGifRecord),
      Value("--video-size", "WxH", ReadVideoSize,
            "With a video --record: its size, even numbers from " + std::to_string(kFewestVideoColumns) + "x" +
                std::to_string(kFewestVideoRows) + " to " + std::to_string(kMostVideoColumns) + "x" +
                std::to_string(kMostVideoRows) +
                ", always shown at 4:3 (default 1600x1200, where every 320x200 pixel is a 5 x 6 block)",
            Needs::kVideoRecord),
      Value("--memory", "KB", WholeNumber(&O::memory_kb, 64, 640),
            "Conventional memory in KB, 64 to 640 (default 640)"),
      Value("--rom-font", "FILE", Name(&O::rom_font_path),
            "A 4096-byte 8x16 glyph table replacing the built-in ROM font"),
      Value("--machine", "NAME",
            NameFromList(
                &O::machine, [](const std::string& name) { return FindMachinePreset(name.c_str()) != nullptr; },
                "a machine", MachineNames()),
            std::string("The emulated PC, its CPU speed and video bus together (see Machines below; default ") +
                kDefaultMachine.name + ")"),
      Value("--cycles", "N", WholeNumber(&O::cycles_per_ms, 100, 2000000),
            "CPU speed in cycles a millisecond, 100 to 2000000, as DOSBox's cycles=fixed N (replaces the "
            "machine's)"),
      Value("--video-bus", "NAME",
            NameFromList(
                &O::video_bus, [](const std::string& name) { return FindVideoBus(name.c_str()) != nullptr; },
                "a bus", VideoBusNames()),
            "Bus time of stores to video memory: " + VideoBusNames() + " (replaces the machine's)"),
      Value("--speed", "PERCENT", WholeNumber(&O::speed_percent, 10, 1000),
            "The whole machine's speed, 10 to 1000 percent: CPU, port delays and bus (default 100)"),
      Flag("--integer-scaling", &O::integer_scaling, "Window: scale by whole numbers only"),
      Flag("--fullscreen", &O::fullscreen, "Window: start in fullscreen (Alt+Enter toggles)"),
      Value("--window-scale", "N", WholeNumber(&O::window_scale, 1, 8),
            "Window: initial size in multiples of 320x240, 1 to 8, made smaller when the screen's usable area "
            "cannot hold it (default 3)"),
      Value("--capture-dir", "DIR", Name(&O::capture_dir),
            "Window: the folder for screenshots (Ctrl+F5) and GIF recordings (Ctrl+F6), created if missing "
            "(default capture)"),
      Flag("--pause-on-focus-loss", &O::pause_on_focus_loss,
           "Window: pause while the window does not have the keyboard focus"),
      Value("--start-at", "SECONDS", Seconds(&O::start_at_ns),
            "Window: open paused on the picture shown at this emulated time (counted as --until counts), "
            "rebuilt without a window first; Alt+Pause resumes, Alt+Right and Alt+Left show the next and the "
            "previous refresh while paused"),
      Value("--present-log", "FILE", Name(&O::present_log_path),
            "Window: write one line per presentation: wall-clock ns since the window opened and the number of "
            "the refresh shown (as in --trace)"),
      Flag("--play", &O::play,
           "Play as play.sh does: in a window when there is a display; else headless, with each of these not "
           "given: --record PROGRAM.gif in the current folder, --until 60 and --keys 3:tap:space (fontdemo), or "
           "for the intro --keys and --until that record its first cycle (Esc at the second title pass, found "
           "by a silent run first; 60 s when that takes over 600 s)"),
  };
}

// False when an option that takes one value was given more often.
bool GivenAtMostOnce(const OptionRow& row, const CLI::Option& option, std::string& error) {
  const std::vector<std::string>& results = option.results();
  if (results.size() <= 1 || row.repeatable || row.flag != nullptr) return true;
  error = row.name + " is given " + std::to_string(results.size()) + " times (";
  for (size_t i = 0; i < results.size(); ++i) error += (i == 0 ? "" : ", ") + QuotedText(results[i]);
  error += "); give it once";
  return false;
}

// Reads every value of a given option (the first only, unless repeatable), then its needs.
bool ReadGiven(const OptionRow& row, const CLI::Option& option, HostOptions& options, std::string& error) {
  if (row.flag != nullptr || option.count() == 0) return true;
  // CLI11 keeps a missing value ("--until" at the end) as no result at all.
  const std::vector<std::string> texts =
      option.results().empty() ? std::vector<std::string>{""} : option.results();
  for (const std::string& text : texts) {
    if (!row.read(row, text, options, error)) return false;
    if (!row.repeatable) break;
  }
  return CheckNeeds(row, texts.front(), options, error);
}

// Seconds as short as they are exact ("5", "2.5"), for messages.
std::string ShortSeconds(uint64_t nanoseconds) {
  std::string text = SecondsText(nanoseconds);
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') text.pop_back();
  return text;
}

// Why --start-at cannot be had with the other options, or "".
std::string StartAtProblem(const HostOptions& options) {
  if (options.start_at_ns == kNoStartAt) return "";
  const std::string given = "--start-at " + ShortSeconds(options.start_at_ns);
  if (options.headless) {
    return given + " is for the window: a headless run opens on nothing (--record-start and --screenshot pick "
                   "its moments)";
  }
  if (options.start_at_ns > options.until_ns) {
    return given + " is past --until " + ShortSeconds(options.until_ns) + ", where the run stops";
  }
  return "";
}

}  // namespace

bool IsWindowOnlyOption(const std::string& name) {
  for (const OptionRow& row : OptionTable()) {
    if (row.name == name) return row.help.rfind("Window:", 0) == 0;
  }
  return false;
}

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
  // Every option is a word with two dashes: "-headless" is refused, not read as -h and more.
  app.set_help_flag("--help", "Print this help message and exit");
  app.set_version_flag("--version", std::string(program.name) + " " + VKR_VERSION);
  const std::vector<OptionRow> rows = OptionTable();
  std::vector<CLI::Option*> parsed;
  for (const OptionRow& row : rows) {
    if (row.flag != nullptr) {
      parsed.push_back(app.add_flag(row.name, options.*row.flag, row.help)
                           ->disable_flag_override()
                           ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast));
    } else {
      parsed.push_back(app.add_option(row.name, row.help)
                           ->type_name(row.value_name)
                           ->expected(0, 1)
                           ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll));
    }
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
      "Alt+Right and Alt+Left (while paused) the next and the previous refresh, "
      "Ctrl+F5 screenshot, Ctrl+F6 start or stop a GIF recording, Ctrl+F11 slower, Ctrl+F12 faster.");

  // Hidden: the build writes the manual pages with it (--manual-page vkr-intro), from the
  // same rows and texts as --help.
  std::string manual_command;
  const CLI::Option* manual_page = app.add_option("--manual-page", manual_command)->group("");

  CommandLineResult result;
  const auto fail = [&result, &program](const std::string& message) {
    result.run = false;
    result.status = kExitUsage;
    result.error = std::string(program.name) + ": " + message;
    return result;
  };
  // --help and --version win over any other word given, bad or unknown; the first of them wins.
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--help") {
      result.run = false;
      result.output = app.help();
      return result;
    }
    if (word == "--version") {
      result.run = false;
      result.output = app.version() + "\n";
      return result;
    }
  }
  // A flag takes no value, an empty one ("--headless=") included, as an option takes no empty one.
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    const size_t equals = word.find('=');
    if (word.rfind("--", 0) != 0 || equals == std::string::npos) continue;
    for (const OptionRow& row : rows) {
      if (row.flag != nullptr && word.compare(0, equals, row.name) == 0 && row.name.size() == equals) {
        return fail(row.name + " takes no value");
      }
    }
  }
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

  if (manual_page->count() > 0) {
    if (manual_command.empty()) return fail("--manual-page has no value; give the command's name");
    ManualText manual{manual_command, VKR_VERSION, SourceDate(), app.get_description(), {}, app.get_footer()};
    manual.options.push_back({"--help", "", "Print the help message and exit"});
    manual.options.push_back({"--version", "", "Print the version and exit"});
    for (const OptionRow& row : rows) manual.options.push_back({row.name, row.value_name ? row.value_name : "", row.help});
    result.run = false;
    result.output = ManualPage(manual);
    return result;
  }

  for (size_t i = 0; i < rows.size(); ++i) {
    if (parsed[i]->count() > 0) options.given.push_back(rows[i].name);
  }
  std::string error;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (!GivenAtMostOnce(rows[i], *parsed[i], error)) return fail(error);
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    if (!ReadGiven(rows[i], *parsed[i], options, error)) return fail(error);
  }
  if (options.headless && !options.present_log_path.empty()) {
    return fail("--present-log is for the window: a headless run presents nothing");
  }
  if (const std::string problem = StartAtProblem(options); !problem.empty()) return fail(problem);
  return result;
}

bool ParseHostOptions(int argc, char** argv, const ProgramInfo& program, HostOptions& options, int* status) {
  const CommandLineResult result = ParseCommandLine(argc, argv, program, options);
  *status = result.status;
  if (!result.output.empty()) {
    WriteStandardOutput(result.output.data(), result.output.size());
    FlushStandardOutput();
    if (StandardOutputError() != 0) {
      std::fprintf(stderr, "%s: %s\n", program.name, StandardOutputProblem().c_str());
      *status = kExitOutputFailed;
    }
  }
  if (!result.error.empty()) std::fprintf(stderr, "%s\n", result.error.c_str());
  return result.run;
}
