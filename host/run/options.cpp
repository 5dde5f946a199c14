// The command line from the options table (host/shared/option_table.h): each row's name,
// value, range and help text, and here the field it goes to. CLI11 gives the shape (names,
// flags, one value each, --help, --version); the rows' readers turn the text into our units,
// so that numbers are decimal (a leading zero is not octal, "0x40" is no number) and every
// bad value gets one line that names the option, the value and what was expected. The
// readers run after CLI11's parse, in the table's order, so that --help wins over any bad
// value beside it.
#include "host/run/options.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/capture/recording.h"
#include "host/run/manual_page.h"
#include "host/shared/decimal_number.h"
#include "host/shared/exit_status.h"
#include "host/shared/key_script.h"
#include "host/shared/option_table.h"
#include "host/shared/printable_text.h"
#include "host/shared/standard_streams.h"
#include "pc/model/emulated_pc.h"
#include "vkr_version.h"

namespace {

constexpr char kSecondsHint[] =
    "give SECONDS, a decimal number such as 12, 2.5, .5 or 5. (at most 9 digits before and after the point)";

struct CommandLineOption;

// Reads one value of the row's option into `options`; false with the reason in `error`.
using ValueReader = std::function<bool(const CommandLineOption& row, const std::string& text, HostOptions& options,
                                       std::string& error)>;

// A row of the table as the command line has it.
struct CommandLineOption {
  const OptionRow* table;  // its rules: range, repeat, needs
  std::string name;        // "--speed"
  const char* value_name;  // "PERCENT" in --help and in messages; nullptr for a flag
  std::string help;
  bool HostOptions::*flag;  // a flag's field
  ValueReader read;         // a value's reader, which knows its field
};

// Digits only, read as decimal, within [min, max]; false with the reason in `error`.
bool ReadWholeNumber(const std::string& option, const std::string& text, const char* unit, uint32_t min, uint32_t max,
                     uint32_t& value, std::string& error) {
  const std::string expected =
      std::string("; give ") + unit + ", a whole number from " + std::to_string(min) + " to " + std::to_string(max);
  switch (ReadDecimal(text, min, max, value)) {
    case DecimalReading::kNumber: return true;
    case DecimalReading::kEmpty: error = option + " has no value" + expected; return false;
    case DecimalReading::kNotANumber:
      error = option + " " + QuotedText(text) + " is not a whole number" + expected;
      return false;
    case DecimalReading::kOutOfRange: break;
  }
  error = option + " " + QuotedText(text) + " is out of range" + expected;
  return false;
}

template <typename Number>
ValueReader WholeNumber(Number HostOptions::*field) {
  return [field](const CommandLineOption& row, const std::string& text, HostOptions& options, std::string& error) {
    uint32_t number = 0;
    if (!ReadWholeNumber(row.name, text, row.value_name, row.table->min, row.table->max, number, error)) return false;
    options.*field = static_cast<Number>(number);
    return true;
  };
}

bool ReadSeconds(const std::string& option, const std::string& text, uint64_t& nanoseconds, std::string& error) {
  if (text.empty()) {
    error = option + " has no value; " + kSecondsHint;
    return false;
  }
  // The digit limits in kSecondsHint match nanoseconds in 64 bits: nine digits after the point
  // reach down to 1 ns, and 999999999.999999999 s is just under 10^18 ns. "2.5" becomes
  // 2500000000.
  if (!ParseSeconds(text, nanoseconds)) {
    error = option + " " + QuotedText(text) + " is not a number of seconds; " + kSecondsHint;
    return false;
  }
  return true;
}

ValueReader Seconds(uint64_t HostOptions::*field) {
  return [field](const CommandLineOption& row, const std::string& text, HostOptions& options, std::string& error) {
    return ReadSeconds(row.name, text, options.*field, error);
  };
}

bool ReadName(const CommandLineOption& row, const std::string& text, std::string& name, std::string& error) {
  if (text.empty()) {
    error = row.name + " has no value; give a " + row.value_name;
    return false;
  }
  name = text;
  return true;
}

ValueReader Name(std::string HostOptions::*field) {
  return [field](const CommandLineOption& row, const std::string& text, HostOptions& options, std::string& error) {
    return ReadName(row, text, options.*field, error);
  };
}

// A name from a list: `known` tells whether the list has it, `what` and `names` say what it is.
ValueReader NameFromList(std::string HostOptions::*field, std::function<bool(const std::string&)> known,
                         const char* what, std::string names) {
  return [=](const CommandLineOption& row, const std::string& text, HostOptions& options, std::string& error) {
    if (!ReadName(row, text, options.*field, error)) return false;
    if (known(text)) return true;
    error = row.name + " " + QuotedText(text) + " is not " + what + "; give one of " + names;
    return false;
  };
}

bool ReadKeys(const CommandLineOption& row, const std::string& text, HostOptions& options, std::string& error) {
  if (text.empty()) {
    error = row.name + " has no value; give a SCRIPT such as 2:tap:space,7:down:esc";
    return false;
  }
  std::string script_error;
  if (!ParseKeyScript(text, options.key_events, script_error)) {
    error = row.name + ": " + PrintableText(script_error);
    return false;
  }
  if (options.key_events.size() > row.table->max) {
    error = row.name + " gives " + std::to_string(options.key_events.size()) +
            " key events; the keyboard queues at most " + std::to_string(row.table->max) +
            " (a tap is two: its press and its release)";
    return false;
  }
  return true;
}

// SECONDS:FILE into `screenshots` (--screenshot, --view-screenshot).
bool ReadScreenshot(const CommandLineOption& row, const std::string& text, std::vector<ScreenshotRequest>& screenshots,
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
  return [field](const CommandLineOption& row, const std::string& text, HostOptions& options, std::string& error) {
    return ReadScreenshot(row, text, options.*field, error);
  };
}

bool ReadLook(const CommandLineOption& row, const std::string& text, HostOptions& options, std::string& error) {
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
bool ReadRecording(const CommandLineOption& row, const std::string& text, HostOptions& options, std::string& error) {
  if (!ReadName(row, text, options.record_path, error)) return false;
  if (IsRecordingExtension(RecordingExtension(text))) return true;
  error = row.name + " " + QuotedText(text) + " is no kind of recording; give a file name ending in " + kRecordingKinds;
  return false;
}

// Sorts accepted recordings into two kinds: ReadRecording has already limited the extensions, so a
// path that is not a GIF here is a video, unless it is empty.
bool IsGifRecording(const std::string& path) { return RecordingExtension(path) == ".gif"; }

// A size's range as messages and --help give it: "160x100 to 3840x2880".
std::string SizeRange(const OptionRow& row) {
  return std::to_string(row.min) + "x" + std::to_string(row.min_rows) + " to " + std::to_string(row.max) + "x" +
         std::to_string(row.max_rows);
}

// One side of WxH: an even decimal number of at least `fewest`.
bool ReadVideoSide(const std::string& text, uint32_t fewest, uint32_t& side) {
  // No upper limit is set here, so that a size that is merely too big passes and gets its own
  // message in ReadVideoSize. 1601 is refused for being odd.
  return ReadDecimal(text, fewest, UINT32_MAX, side) == DecimalReading::kNumber && side % 2 == 0;
}

bool ReadVideoSize(const CommandLineOption& row, const std::string& text, HostOptions& options, std::string& error) {
  const OptionRow& size = *row.table;
  const std::string bound = std::to_string(size.max) + "x" + std::to_string(size.max_rows);
  const size_t x = text.find('x');
  uint32_t width = 0, height = 0;
  if (x == std::string::npos || !ReadVideoSide(text.substr(0, x), size.min, width) ||
      !ReadVideoSide(text.substr(x + 1), size.min_rows, height)) {
    error = row.name + " " + QuotedText(text) + " is not WxH with even sizes from " + SizeRange(size);
    return false;
  }
  if (width > size.max || height > size.max_rows) {
    error = row.name + " " + QuotedText(text) + " is larger than " + bound +
            ", the largest video (ffmpeg needs about 3 GB of memory for that one)";
    return false;
  }
  options.video_width = static_cast<int>(width);
  options.video_height = static_cast<int>(height);
  return true;
}

// The picture of a view screenshot, and of Ctrl+F5's RGB one: any whole sizes in the row's range.
bool ReadViewSize(const CommandLineOption& row, const std::string& text, HostOptions& options, std::string& error) {
  const OptionRow& size = *row.table;
  const std::string range = SizeRange(size);
  const size_t x = text.find('x');
  const std::string width_text = x == std::string::npos ? "" : text.substr(0, x);
  const std::string height_text = x == std::string::npos ? "" : text.substr(x + 1);
  uint32_t width = 0, height = 0;
  const DecimalReading read_width = ReadDecimal(width_text, size.min, size.max, width);
  const DecimalReading read_height = ReadDecimal(height_text, size.min_rows, size.max_rows, height);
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
bool CheckNeeds(const CommandLineOption& row, const std::string& text, const HostOptions& options, std::string& error) {
  const std::string& record = options.record_path;
  const std::string given = row.name + " " + QuotedText(text);
  switch (row.table->needs) {
    case OptionNeeds::kNothing: return true;
    case OptionNeeds::kRecord:
      if (!record.empty()) return true;
      error = given + " needs --record";
      return false;
    case OptionNeeds::kGifRecord:
      if (IsGifRecording(record)) return true;
      error = given + " needs a .gif --record" + (record.empty() ? "" : ", not " + QuotedText(record));
      return false;
    case OptionNeeds::kVideoRecord:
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
    text += "\n  " + std::string(preset.name) + ": " + std::to_string(preset.cycles_per_ms) +
            " cycles a millisecond, " + VideoBusOf(preset.bus).name + " bus; " + preset.about;
  }
  text += "\nVideo buses (--video-bus):";
  for (const VideoBusInfo& bus : kVideoBuses) text += "\n  " + std::string(bus.name) + ": " + bus.about;
  return text;
}

std::string MachineNames() {
  std::string names;
  // The separator goes before every name but the first, which is found by the list still being
  // empty.
  for (const MachinePreset& preset : kMachinePresets) names += (names.empty() ? "" : ", ") + std::string(preset.name);
  return names;
}

// Used for both the help text and the error of --video-bus, so the two show the same list.
std::string VideoBusNames() {
  std::string names;
  for (const VideoBusInfo& bus : kVideoBuses) names += (names.empty() ? "" : ", ") + std::string(bus.name);
  return names;
}

// Where each command-line row of the table goes: a value's reader, or a flag's field.
struct Binding {
  const char* name;
  ValueReader read;
  bool HostOptions::*flag;
};

std::vector<Binding> Bindings() {
  using O = HostOptions;
  const auto machine_known = [](const std::string& name) { return FindMachinePreset(name.c_str()) != nullptr; };
  const auto bus_known = [](const std::string& name) { return FindVideoBus(name.c_str()) != nullptr; };
  return {
      {"headless", nullptr, &O::headless},
      {"keys", ReadKeys, nullptr},
      {"until", Seconds(&O::until_ns), nullptr},
      {"trace", Name(&O::trace_path), nullptr},
      {"port-log", Name(&O::port_log_path), nullptr},
      {"frames", Name(&O::frames_dir), nullptr},
      {"screenshot", Screenshots(&O::screenshots), nullptr},
      {"view-screenshot", Screenshots(&O::view_screenshots), nullptr},
      {"view-size", ReadViewSize, nullptr},
      {"look", ReadLook, nullptr},
      {"record", ReadRecording, nullptr},
      {"record-start", Seconds(&O::record_start_ns), nullptr},
      {"gif-scale", WholeNumber(&O::gif_scale), nullptr},
      {"video-size", ReadVideoSize, nullptr},
      {"memory", WholeNumber(&O::memory_kb), nullptr},
      {"rom-font", Name(&O::rom_font_path), nullptr},
      {"machine", NameFromList(&O::machine, machine_known, "a machine", MachineNames()), nullptr},
      {"cycles", WholeNumber(&O::cycles_per_ms), nullptr},
      {"video-bus", NameFromList(&O::video_bus, bus_known, "a bus", VideoBusNames()), nullptr},
      {"speed", WholeNumber(&O::speed_percent), nullptr},
      {"integer-scaling", nullptr, &O::integer_scaling},
      {"fullscreen", nullptr, &O::fullscreen},
      {"window-scale", WholeNumber(&O::window_scale), nullptr},
      {"capture-dir", Name(&O::capture_dir), nullptr},
      {"pause-on-focus-loss", nullptr, &O::pause_on_focus_loss},
      {"start-at", Seconds(&O::start_at_ns), nullptr},
      {"present-log", Name(&O::present_log_path), nullptr},
      {"play", nullptr, &O::play},
  };
}

void ReplaceAll(std::string& text, const std::string& marker, const std::string& by) {
  for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + by.size())) {
    text.replace(at, marker.size(), by);
  }
}

// The row's help with its range, names and default filled in.
std::string HelpText(const OptionRow& row) {
  std::string help = row.help;
  const bool size = row.value == OptionValue::kViewSize || row.value == OptionValue::kVideoSize;
  ReplaceAll(help, "{range}", size ? SizeRange(row) : std::to_string(row.min) + " to " + std::to_string(row.max));
  ReplaceAll(help, "{max}", std::to_string(row.max));
  ReplaceAll(help, "{names}", row.value == OptionValue::kMachine ? MachineNames() : VideoBusNames());
  ReplaceAll(help, "{default}", kDefaultMachine.name);
  return help;
}

// The table's command-line rows in the order of --help, each with its binding. A row without
// one, or a binding without a row, is a fault of the build that every parse would show.
std::vector<CommandLineOption> CommandLineOptions() {
  const std::vector<Binding> bindings = Bindings();
  std::vector<CommandLineOption> options;
  for (const OptionRow& row : kOptionRows) {
    if (!row.command_line) continue;
    const Binding* binding = nullptr;
    for (const Binding& candidate : bindings) {
      if (std::strcmp(candidate.name, row.name) == 0) binding = &candidate;
    }
    if (binding == nullptr || (binding->flag != nullptr) != (row.value == OptionValue::kFlag)) {
      std::fprintf(stderr, "--%s: no field for this option of the table\n", row.name);
      std::abort();
    }
    options.push_back({&row, CommandLineName(row), row.value == OptionValue::kFlag ? nullptr : row.value_name,
                       HelpText(row), binding->flag, binding->read});
  }
  if (options.size() != bindings.size()) {
    std::fprintf(stderr, "a field for an option that the table does not have\n");
    std::abort();
  }
  return options;
}

// False when an option that takes one value was given more often.
bool GivenAtMostOnce(const CommandLineOption& row, const CLI::Option& option, std::string& error) {
  error = GivenTooOften(*row.table, row.name.c_str(), option.results());
  return error.empty();
}

// Reads every value of a given option (the first only, unless repeatable), then its needs.
bool ReadGiven(const CommandLineOption& row, const CLI::Option& option, HostOptions& options, std::string& error) {
  if (row.flag != nullptr || option.count() == 0) return true;
  // CLI11 keeps a missing value ("--until" at the end) as no result at all.
  const std::vector<std::string> texts = option.results().empty() ? std::vector<std::string>{""} : option.results();
  for (const std::string& text : texts) {
    if (!row.read(row, text, options, error)) return false;
    if (!row.table->repeatable) break;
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
    return given +
           " is for the window: a headless run opens on nothing (--record-start and --screenshot pick "
           "its moments)";
  }
  if (options.start_at_ns > options.until_ns) {
    return given + " is past --until " + ShortSeconds(options.until_ns) + ", where the run stops";
  }
  return "";
}

}  // namespace

bool IsWindowOnlyOption(const std::string& name) {
  for (const CommandLineOption& row : CommandLineOptions()) {
    if (row.name == name) return row.help.rfind("Window:", 0) == 0;
  }
  return false;
}

MachineConfig MachineConfigFromOptions(const HostOptions& options) {
  MachineConfig config = ChooseMachine(options.machine.c_str(), options.cycles_per_ms, options.video_bus.c_str());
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
  const std::vector<CommandLineOption> rows = CommandLineOptions();
  std::vector<CLI::Option*> parsed;
  for (const CommandLineOption& row : rows) {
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
  app.footer(MachineList() + "\n\n" +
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
    for (const CommandLineOption& row : rows) {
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
    for (const CommandLineOption& row : rows)
      manual.options.push_back({row.name, row.value_name ? row.value_name : "", row.help});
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
