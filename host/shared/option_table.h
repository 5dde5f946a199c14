// Every option of the command line and every parameter of the page in one table: its name,
// the kind of value it takes, its range, whether it may be given more than once or empty,
// which hosts offer it and its help text. The command line (host/run/options.cpp) and the
// page (host/web/page_options.cpp) both read their rules from here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "pc/model/emulated_pc.h"

// What an option's value is, and so how both hosts read it.
enum class OptionValue : uint8_t {
  kFlag,         // no value: given or not (--headless)
  kSwitch,       // the page's 1 or 0; given without a value it is on (?trace)
  kWholeNumber,  // decimal digits, from min to max
  kSeconds,      // emulated SECONDS, a decimal number with at most 9 digits after the point
  kName,         // any text but the empty one: a file or a folder
  kKeyScript,    // SECONDS:down|up|tap:KEY, ..., at most `max` key events
  kScreenshot,   // SECONDS:FILE
  kViewSize,     // WxH, from min x min_rows to max x max_rows
  kVideoSize,    // WxH as kViewSize, even sizes only
  kLook,         // crt or sharp
  kMachine,      // a machine preset's name
  kVideoBus,     // a video bus's name
  kRecording,    // a file name ending in a kind of recording
};

// What a command-line option means only together with --record.
enum class OptionNeeds : uint8_t { kNothing, kRecord, kGifRecord, kVideoRecord };

struct OptionRow {
  const char* name;  // "cycles": --cycles on the command line, cycles= on the page
  OptionValue value;
  const char* value_name;       // "N" in --help and in the command line's messages; "" for a flag
  uint32_t min, max;            // a whole number's range, a key script's most events, a size's columns
  uint32_t min_rows, max_rows;  // a size's rows
  bool repeatable;              // may be given more than once (a flag; --screenshot, every one read)
  bool empty_allowed;           // an empty value is read ("?trace" is on); otherwise refused
  bool command_line;            // offered as --NAME
  uint8_t page_place;           // its place in the page's list of parameters (1, 2, ...); 0: not on the page
  OptionNeeds needs;
  const char* page_unit;  // what the page's message says a whole number counts
  // For --help and the manual page: {range} is the row's range ("100 to 2000000",
  // "160x100 to 3840x2880"), {max} its max, {names} the names a machine or bus option takes
  // and {default} the default machine.
  const char* help;

  constexpr OptionRow Repeatable() const {
    OptionRow row = *this;
    row.repeatable = true;
    return row;
  }
  constexpr OptionRow Needs(OptionNeeds needs_record) const {
    OptionRow row = *this;
    row.needs = needs_record;
    return row;
  }
  // Also a parameter of the page, at `place` in its list.
  constexpr OptionRow OnPage(uint8_t place, const char* unit = "") const {
    OptionRow row = *this;
    row.page_place = place;
    row.page_unit = unit;
    return row;
  }
};

namespace option_rows {

constexpr OptionRow Flag(const char* name, const char* help) {
  return {name, OptionValue::kFlag, "", 0, 0, 0, 0, true, false, true, 0, OptionNeeds::kNothing, "", help};
}
constexpr OptionRow Value(const char* name, OptionValue value, const char* value_name, const char* help) {
  return {name, value, value_name, 0, 0, 0, 0, false, false, true, 0, OptionNeeds::kNothing, "", help};
}
constexpr OptionRow Number(const char* name, const char* value_name, uint32_t min, uint32_t max, const char* help) {
  OptionRow row = Value(name, OptionValue::kWholeNumber, value_name, help);
  row.min = min;
  row.max = max;
  return row;
}
constexpr OptionRow Size(const char* name, OptionValue value, uint32_t min_columns, uint32_t min_rows,
                         uint32_t max_columns, uint32_t max_rows, const char* help) {
  OptionRow row = Value(name, value, "WxH", help);
  row.min = min_columns;
  row.max = max_columns;
  row.min_rows = min_rows;
  row.max_rows = max_rows;
  return row;
}
// A key script of at most as many events as the keyboard queues.
constexpr OptionRow KeyScript(const char* name, const char* value_name, const char* help) {
  OptionRow row = Value(name, OptionValue::kKeyScript, value_name, help);
  row.max = static_cast<uint32_t>(kMaxPendingKeyEvents);
  return row;
}
// The page's own switches: 1 or 0, on when given empty.
constexpr OptionRow PageSwitch(const char* name, uint8_t place) {
  return {name, OptionValue::kSwitch, "", 0, 1, 0, 0, false, true, false, place, OptionNeeds::kNothing, "", ""};
}

}  // namespace option_rows

// The command line's options in the order of --help (a window-only option says so at the
// start of its help), then the page's own parameters. A new option is a row here and, for
// the command line, the field it goes to in host/run/options.cpp.
inline constexpr OptionRow kOptionRows[] = {
    option_rows::Flag("headless", "Run without a window and without waiting for the wall clock"),
    option_rows::KeyScript(
        "keys", "SCRIPT",
        "Key script: comma-separated SECONDS:down:KEY, SECONDS:up:KEY or SECONDS:tap:KEY at emulated "
        "seconds from the program's start (keys: esc enter space a-z 0-9 f1-f12 up down left right "
        "lshift lctrl lalt ctrl-break, and more); a tap holds the key 0.1 s and counts as two of the "
        "at most {max} events")
        .OnPage(1),
    option_rows::Value("until", OptionValue::kSeconds, "SECONDS",
                       "Stop at this emulated time if the program has not ended (status 124); like the --keys times "
                       "it counts from the program's start, the DOS prompt before it takes no time")
        .OnPage(2),
    option_rows::Value("trace", OptionValue::kName, "FILE",
                       "Write one line per refresh: number, time in ns, mode, CRC-32 of the frame and of the DAC"),
    option_rows::Value("port-log", OptionValue::kName, "FILE",
                       "Write one line per read of keyboard port 60h: time in ns and the byte read"),
    option_rows::Value("frames", OptionValue::kName, "DIR",
                       "Write every refresh as DIR/NNNNNN.png (indexed, the DAC as palette)"),
    option_rows::Value("screenshot", OptionValue::kScreenshot, "SECONDS:FILE",
                       "Write the picture displayed at that time; repeat the option for more")
        .Repeatable(),
    option_rows::Value("view-screenshot", OptionValue::kScreenshot, "SECONDS:FILE",
                       "Write the picture displayed at that time as the window shows it: an RGB PNG at --view-size "
                       "in --look; repeat the option for more")
        .Repeatable(),
    option_rows::Size("view-size", OptionValue::kViewSize, 160, 100, 3840, 2880,
                      "The size of --view-screenshot and Ctrl+F5's RGB picture, from {range}, the picture at 4:3 in "
                      "it, black around (default 1600x1200)"),
    option_rows::Value("look", OptionValue::kLook, "crt|sharp",
                       "How RGB pictures are drawn: crt (the monitor's 400 lines) or sharp (every pixel a block of "
                       "colour); given, for the window, view screenshots and videos alike (default: crt, and sharp "
                       "for videos)")
        .OnPage(7),
    option_rows::Value("record", OptionValue::kRecording, "FILE",
                       "Record the run: an animated GIF (.gif), or a video (.mp4, .webm, .mkv) through ffmpeg"),
    option_rows::Value("record-start", OptionValue::kSeconds, "SECONDS",
                       "With --record: leave the refreshes before this emulated time out (default 0)")
        .Needs(OptionNeeds::kRecord),
    option_rows::Number("gif-scale", "N", 1, 2,
                        "With a .gif --record: 2 gives 640x400 (both modes exact), 1 gives 320x200 (small files) "
                        "(default 2)")
        .Needs(OptionNeeds::kGifRecord),
    // A video's stored size. Memory bounds it: ffmpeg's encoders keep many frames in flight, and
    // at 3840x2880 x264 with 4:4:4 colour (.mkv) took about 2.8 GB here (7680x4320: over 4.7 GB).
    option_rows::Size("video-size", OptionValue::kVideoSize, 160, 100, 3840, 2880,
                      "With a video --record: its size, even numbers from {range}, always shown at 4:3 (default "
                      "1600x1200, where every 320x200 pixel is a 5 x 6 block)")
        .Needs(OptionNeeds::kVideoRecord),
    option_rows::Number("memory", "KB", 64, 640, "Conventional memory in KB, {range} (default 640)"),
    option_rows::Value("rom-font", OptionValue::kName, "FILE",
                       "A 4096-byte 8x16 glyph table replacing the built-in ROM font"),
    option_rows::Value("machine", OptionValue::kMachine, "NAME",
                       "The emulated PC, its CPU speed and video bus together (see Machines below; default "
                       "{default})")
        .OnPage(3),
    option_rows::Number("cycles", "N", 100, 2000000,
                        "CPU speed in cycles a millisecond, {range}, as DOSBox's cycles=fixed N (replaces the "
                        "machine's)")
        .OnPage(4, "cycles a millisecond"),
    option_rows::Value("video-bus", OptionValue::kVideoBus, "NAME",
                       "Bus time of stores to video memory: {names} (replaces the machine's)"),
    option_rows::Number("speed", "PERCENT", 10, 1000,
                        "The whole machine's speed, {range} percent: CPU, port delays and bus (default 100)"),
    option_rows::Flag("integer-scaling", "Window: scale by whole numbers only"),
    option_rows::Flag("fullscreen", "Window: start in fullscreen (Alt+Enter toggles)"),
    option_rows::Number("window-scale", "N", 1, 8,
                        "Window: initial size in multiples of 320x240, {range}, made smaller when the screen's "
                        "usable area cannot hold it (default 3)"),
    option_rows::Value("capture-dir", OptionValue::kName, "DIR",
                       "Window: the folder for screenshots (Ctrl+F5) and GIF recordings (Ctrl+F6), created if "
                       "missing (default capture)"),
    option_rows::Flag("pause-on-focus-loss", "Window: pause while the window does not have the keyboard focus"),
    option_rows::Value("start-at", OptionValue::kSeconds, "SECONDS",
                       "Window: open paused on the picture shown at this emulated time (counted as --until counts), "
                       "rebuilt without a window first; Alt+Pause resumes, Alt+Right and Alt+Left show the next and "
                       "the previous refresh while paused"),
    option_rows::Value("present-log", OptionValue::kName, "FILE",
                       "Window: write one line per presentation: wall-clock ns since the window opened and the "
                       "number of the refresh shown (as in --trace)"),
    option_rows::Flag("play",
                      "Play as play.sh does: in a window when there is a display; else headless, with each of "
                      "these not given: --record PROGRAM.gif in the current folder, --until 60 and --keys "
                      "3:tap:space (fontdemo), or for the intro --keys and --until that record its first cycle (Esc "
                      "at the second title pass, found by a silent run first; 60 s when that takes over 600 s)"),
    // The page's own: as fast as the page allows, and the --trace lines in #trace.
    option_rows::PageSwitch("unpaced", 5),
    option_rows::PageSwitch("trace", 6),
};

namespace option_rows {

constexpr bool SameName(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

constexpr size_t PageRowCount() {
  size_t count = 0;
  for (const OptionRow& row : kOptionRows) count += row.page_place != 0 ? 1 : 0;
  return count;
}

// Each host's names distinct, and the page's places 1 to N, each once.
constexpr bool TableIsSound() {
  size_t places_seen = 0;
  for (size_t i = 0; i < std::size(kOptionRows); ++i) {
    const OptionRow& row = kOptionRows[i];
    if (!row.command_line && row.page_place == 0) return false;
    if (row.page_place > PageRowCount()) return false;
    if (row.page_place != 0) places_seen |= size_t{1} << row.page_place;
    for (size_t j = i + 1; j < std::size(kOptionRows); ++j) {
      const OptionRow& other = kOptionRows[j];
      if (!SameName(row.name, other.name)) continue;
      if (row.command_line && other.command_line) return false;
      if (row.page_place != 0 && other.page_place != 0) return false;
    }
  }
  return places_seen == ((size_t{1} << (PageRowCount() + 1)) - 2);
}
static_assert(TableIsSound(), "an option name given twice to one host, or a page place missing or taken twice");

// The page reads these kinds only.
constexpr bool PageReadsEveryValue() {
  for (const OptionRow& row : kOptionRows) {
    if (row.page_place == 0) continue;
    switch (row.value) {
      case OptionValue::kSwitch:
      case OptionValue::kWholeNumber:
      case OptionValue::kSeconds:
      case OptionValue::kKeyScript:
      case OptionValue::kLook:
      case OptionValue::kMachine: break;
      default: return false;
    }
  }
  return true;
}
static_assert(PageReadsEveryValue(), "a page parameter of a kind the page cannot read");

}  // namespace option_rows

// The page's parameters in the order of its list, without the command line's value names and
// help texts, which the page has no use for (so that they stay out of its module).
constexpr std::array<OptionRow, option_rows::PageRowCount()> PageOptionRows() {
  std::array<OptionRow, option_rows::PageRowCount()> rows{};
  for (const OptionRow& row : kOptionRows) {
    if (row.page_place == 0) continue;
    rows[row.page_place - 1] = row;
    rows[row.page_place - 1].value_name = "";
    rows[row.page_place - 1].help = "";
  }
  return rows;
}

// How a host shows an option's name: "--cycles" on the command line, "cycles" on the page.
std::string CommandLineName(const OptionRow& row);

// The one line for an option given more often than its row allows, or "" when it may be:
// NAME is given N times ("a", "b"); give it once.
std::string GivenTooOften(const OptionRow& row, const char* shown_name, const std::vector<std::string>& values);
