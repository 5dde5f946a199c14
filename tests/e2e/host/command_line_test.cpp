// The programs' command line: help, version, decimal numbers, one clear line for every bad
// option, and time limits anywhere from the program's first nanosecond on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

#include "harness/test_files.h"
#include "host/run/options.h"
#include "host/shared/exit_status.h"
#include "pc/model/emulated_pc.h"
#include "tests/support/run_process.h"

namespace {

// The first name is what the in-process cases look for: a refusal opens with "intro: ", the
// version with "intro " and the help with "Plays intro".
const ProgramInfo kIntro = {"intro", "INTRO", nullptr};

// Parses in the test's own process: what the program would have printed and run with.
CommandLineResult Parse(const std::vector<std::string>& arguments, HostOptions& options) {
  // argv[0] is the program's own name, as main receives it, so the words under test start at index
  // 1.
  std::vector<const char*> argv = {"intro"};
  // The pointers borrow the strings held in arguments, which outlives the call. No null pointer
  // follows the last one, unlike in main's argv, so the parser has to stop at the count.
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  return ParseCommandLine(static_cast<int>(argv.size()), argv.data(), kIntro, options);
}

// Builds a key script with one tap of "a" at each whole second: Taps(3) is
// "0:tap:a,1:tap:a,2:tap:a". A tap counts as a press and a release, so n taps make 2n key events,
// which is how the tests reach the keyboard's limit.
std::string Taps(int count) {
  std::string script;
  // The comma goes before every entry but the first, so the script has no empty entry at either
  // end.
  for (int i = 0; i < count; ++i) script += (i == 0 ? "" : ",") + std::to_string(i) + ":tap:a";
  return script;
}

// One line that identifies a case when a check fails; it is used for traces, not for what the
// program is given.
std::string Joined(const std::vector<std::string>& arguments) {
  std::string joined;
  // Cutting each argument at 40 characters keeps the long key scripts out of the failure text:
  // Taps(2048) alone is over 21,000 characters.
  for (const std::string& argument : arguments) joined += (joined.empty() ? "" : " ") + argument.substr(0, 40);
  return joined;
}

TEST(CommandLine, HelpListsEveryOptionWithItsDefaultAndWhereTimesCountFrom) {
  // This runs the built program rather than the parser, so it also shows that help goes to
  // standard output and leaves standard error empty.
  const ProcessResult result = RunProcess({INTRO_BINARY, "--help"});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_TRUE(result.err.empty()) << result.err;
  for (const char* option : {"--headless",        "--keys",         "--until",       "--trace",
                             "--port-log",        "--frames",       "--screenshot",  "--record",
                             "--view-screenshot", "--view-size",    "--look",        "--record-start",
                             "--gif-scale",       "--memory",       "--rom-font",    "--machine",
                             "--cycles",          "--video-bus",    "--speed",       "--integer-scaling",
                             "--fullscreen",      "--window-scale", "--capture-dir", "--pause-on-focus-loss",
                             "--start-at",        "--present-log",  "--version"}) {
    SCOPED_TRACE(option);
    // The spaces around the name make it match as a whole entry. Without them "--record" would be
    // found inside "--record-start", and "--screenshot" inside "--view-screenshot", even if its
    // own entry were gone.
    EXPECT_NE(result.out.find(std::string("  ") + option + " "), std::string::npos);
  }
  // These fragments pin the defaults and the rules on time that a user relies on; 124 is the
  // status a run ends with when it reaches its time limit, as tested further down.
  for (const char* text : {"(default 640)", "(default 100)", "(default 2)", "(default 3)", "(default capture)",
                           "from the program's start", "takes no time", "usable area", "decimal", "124"}) {
    SCOPED_TRACE(text);
    EXPECT_NE(result.out.find(text), std::string::npos);
  }
  // Every machine with its cycles and bus, and the default.
  for (const MachinePreset& preset : kMachinePresets) {
    SCOPED_TRACE(preset.name);
    // The expected line is built from the preset table itself, so a machine that is added or
    // retuned there must show up in the help with the same numbers.
    const std::string line = std::string(preset.name) + ": " + std::to_string(preset.cycles_per_ms) +
                             " cycles a millisecond, " + VideoBusOf(preset.bus).name + " bus";
    EXPECT_NE(result.out.find(line), std::string::npos) << result.out;
  }
  EXPECT_NE(result.out.find(std::string("the default is ") + kDefaultMachine.name), std::string::npos);
}

// Help and version win over any other word, bad or unknown, wherever they stand; the first
// of the two wins.
TEST(CommandLine, HelpAndVersionWinOverEverythingElseAndTheFirstOfThemWins) {
  // Each pair of words is tried in both orders or mixed with errors, because a parser that stops
  // at the first bad word would report "--headless=1" before it ever saw "--help".
  const struct {
    std::vector<std::string> arguments;
    // Only the start is compared: "Plays intro" marks the help and "intro " the version, so the
    // rest of either text can change freely.
    const char* output_start;
  } cases[] = {
      {{"--help", "--headless=1"}, "Plays intro"},
      {{"--headless=1", "--help"}, "Plays intro"},
      {{"--no-such-option", "--version"}, "intro "},
      {{"--speed", "abc", "--help"}, "Plays intro"},
      {{"--until", "5", "stray", "--version", "--help"}, "intro "},
      {{"--help", "--version"}, "Plays intro"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Joined(c.arguments));
    HostOptions options;
    const CommandLineResult result = Parse(c.arguments, options);
    // Neither run nor an error: the caller has something to print and then ends with status 0.
    EXPECT_FALSE(result.run);
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.error.empty()) << result.error;
    // rfind with position 0 can match only at the very start, so it returns 0 for a prefix and
    // npos otherwise, without searching the whole text.
    EXPECT_EQ(result.output.rfind(c.output_start, 0), 0u) << result.output.substr(0, 40);
  }
}

TEST(CommandLine, VersionNamesTheProgram) {
  // The other program is used here, so a name fixed in the shared parser instead of taken from the
  // program would fail.
  const ProcessResult result = RunProcess({FONTDEMO_BINARY, "--version"});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out.rfind("fontdemo ", 0), 0u) << result.out;
}

// A leading zero is not octal, and each value lands in its own field.
TEST(CommandLine, NumbersAreDecimal) {
  // The leading zeros are chosen so that an octal reading gives a different result: 0100 would be
  // 64, 010 would be 8 and fall below the lowest speed of 10, and 08 would not be a number at all.
  const struct {
    std::vector<std::string> arguments;
    // Reading through a function that returns uint64_t lets one table check counts, nanoseconds
    // and flags alike; a bool or an enum comparison arrives as 0 or 1.
    std::function<uint64_t(const HostOptions&)> field;
    // Sizes are packed into one number to check both halves at once: 161x101 becomes 161 * 10000 +
    // 101 = 1610101. The largest height, 2880, stays below 10000, so the halves cannot run into
    // each other.
    uint64_t expected;
  } cases[] = {
      {{"--speed", "0100"}, [](const HostOptions& o) { return o.speed_percent; }, 100},
      {{"--speed", "010"}, [](const HostOptions& o) { return o.speed_percent; }, 10},
      {{"--speed", "1000"}, [](const HostOptions& o) { return o.speed_percent; }, 1000},
      {{"--memory", "0200"}, [](const HostOptions& o) { return o.memory_kb; }, 200},
      {{"--memory", "064"}, [](const HostOptions& o) { return o.memory_kb; }, 64},
      {{"--window-scale", "08"}, [](const HostOptions& o) { return o.window_scale; }, 8},
      {{"--gif-scale", "01", "--record", "a.gif"}, [](const HostOptions& o) { return o.gif_scale; }, 1},
      {{"--gif-scale", "1", "--record", "A.GIF"}, [](const HostOptions& o) { return o.gif_scale; }, 1},
      {{"--until", "010"}, [](const HostOptions& o) { return o.until_ns; }, 10000000000ULL},
      {{"--until", "0"}, [](const HostOptions& o) { return o.until_ns; }, 0},
      {{"--until=0.5"}, [](const HostOptions& o) { return o.until_ns; }, 500000000ULL},
      // Either side of the point may be left out.
      {{"--until", ".5"}, [](const HostOptions& o) { return o.until_ns; }, 500000000ULL},
      {{"--until", "5."}, [](const HostOptions& o) { return o.until_ns; }, 5000000000ULL},
      {{"--record-start", "02.5", "--record", "a.mp4"},
       [](const HostOptions& o) { return o.record_start_ns; },
       2500000000ULL},
      {{"--screenshot", "07:a.png", "--screenshot", "1:b:c.png"},
       [](const HostOptions& o) {
         // Checks three things through one number: both screenshots are kept, in the order given
         // and not by time, and only the first colon splits, so "1:b:c.png" names the file
         // "b:c.png". A mismatch gives 0, which cannot equal the expected 7 seconds.
         return o.screenshots.size() == 2 && o.screenshots[1].path == "b:c.png" ? o.screenshots[0].time_ns : 0;
       },
       7000000000ULL},
      {{"--keys", "010:down:a"}, [](const HostOptions& o) { return o.key_events.at(0).time_ns; }, 10000000000ULL},
      {{"--start-at", "05"}, [](const HostOptions& o) { return o.start_at_ns; }, 5000000000ULL},
      {{"--start-at", "0"}, [](const HostOptions& o) { return o.start_at_ns; }, 0},
      {{"--start-at", "5", "--until", "5"}, [](const HostOptions& o) { return o.start_at_ns; }, 5000000000ULL},
      {{}, [](const HostOptions& o) { return o.start_at_ns; }, kNoStartAt},
      // 2048 taps are 4096 events: just what the keyboard can queue.
      {{"--keys", Taps(2048)}, [](const HostOptions& o) { return o.key_events.size(); }, 4096},
      {{"--headless", "--headless"}, [](const HostOptions& o) { return o.headless; }, 1},
      // The smallest and the largest video.
      {{"--record", "a.MKV", "--video-size", "0160x0100"}, [](const HostOptions& o) { return o.video_width; }, 160},
      {{"--record", "a.webm", "--video-size", "3840x2880"}, [](const HostOptions& o) { return o.video_height; }, 2880},
      // The look: none given (each output takes its own default), or the one named.
      {{}, [](const HostOptions& o) { return o.look.has_value(); }, 0},
      {{"--look", "sharp"}, [](const HostOptions& o) { return o.look == Look::kSharp; }, 1},
      {{"--look", "crt"}, [](const HostOptions& o) { return o.look == Look::kCrt; }, 1},
      // A view of any whole size in range, odd ones too; 1600x1200 when none is given.
      {{}, [](const HostOptions& o) { return o.view_width * 10000 + o.view_height; }, 16001200},
      {{"--view-size", "0161x0101"},
       [](const HostOptions& o) { return o.view_width * 10000 + o.view_height; },
       1610101},
      {{"--view-size", "3840x2880"},
       [](const HostOptions& o) { return o.view_width * 10000 + o.view_height; },
       38402880},
      {{"--view-screenshot", "2.5:v.png", "--view-screenshot", "1:w:x.png", "--screenshot", "3:i.png"},
       [](const HostOptions& o) {
         // As for the screenshots above, and also that the two kinds go to separate lists: the
         // single --screenshot must not be counted among the views. A failed condition gives 0
         // instead of the expected 2.5 seconds.
         return o.view_screenshots.size() == 2 && o.view_screenshots[1].path == "w:x.png" &&
                        o.view_screenshots[1].time_ns == 1000000000ULL && o.screenshots.size() == 1
                    ? o.view_screenshots[0].time_ns
                    : 0;
       },
       2500000000ULL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Joined(c.arguments));
    // A fresh object for each case, so the rows without arguments really see the defaults and
    // nothing carries over from the row before.
    HostOptions options;
    const CommandLineResult result = Parse(c.arguments, options);
    // After a refusal the fields mean nothing, and key_events.at(0) would throw on an empty list,
    // so the test stops here instead of going on.
    ASSERT_TRUE(result.run) << result.error;
    EXPECT_TRUE(result.error.empty()) << result.error;
    EXPECT_EQ(c.field(options), c.expected);
  }
}

// Every refusal: status 2 and one line that names the option and the value given.
TEST(CommandLine, EveryBadValueGivesOneLineNamingTheOptionAndTheValue) {
  // Two kinds of bad number are told apart: text that is not a plain decimal, such as "0x40" or
  // "+100", and a number outside the limits. A value too long for 64 bits belongs to the second
  // kind, so it must neither wrap round to something valid nor be called no number.
  const struct {
    // Limits are probed one step outside: speed 1001 against 1000, window scale 9 against 8, and
    // 2049 taps, which are 4098 events against 4096. Video sizes step by two because they must be
    // even, view sizes by one. A start of 0.250000001 is one nanosecond past a limit of 0.25.
    std::vector<std::string> arguments;
    // Parts that must all occur in the message, in whatever order. They are fragments, so the
    // wording between them may change without touching the table.
    std::vector<std::string> named;
  } cases[] = {
      // Numbers.
      {{"--speed", "abc"}, {"--speed \"abc\"", "whole number", "10 to 1000"}},
      {{"--speed", "5"}, {"--speed \"5\"", "out of range", "10 to 1000"}},
      {{"--speed", "1001"}, {"--speed \"1001\"", "out of range"}},
      {{"--speed", "99999999999999999999999"}, {"--speed \"99999999999999999999999\"", "out of range"}},
      {{"--speed", "0x40"}, {"--speed \"0x40\"", "whole number"}},
      {{"--speed", "+100"}, {"--speed \"+100\""}},
      {{"--speed", " 100"}, {"--speed \" 100\""}},
      {{"--speed", "1.5"}, {"--speed \"1.5\""}},
      {{"--speed", "-5"}, {"--speed \"-5\""}},
      {{"--speed", "1\n2"}, {"--speed \"1\\x0A2\""}},
      {{"--memory", "1e3"}, {"--memory \"1e3\"", "64 to 640"}},
      {{"--memory", "10"}, {"--memory \"10\"", "64 to 640"}},
      {{"--window-scale", "9"}, {"--window-scale \"9\"", "1 to 8"}},
      {{"--window-scale", "0"}, {"--window-scale \"0\"", "1 to 8"}},
      {{"--gif-scale", "3", "--record", "a.gif"}, {"--gif-scale \"3\"", "1 to 2"}},
      {{"--until", "soon"}, {"--until \"soon\"", "seconds"}},
      {{"--until", "-1"}, {"--until \"-1\""}},
      {{"--until", "1e3"}, {"--until \"1e3\""}},
      {{"--until", "9999999999"}, {"--until \"9999999999\"", "9 digits"}},
      {{"--record-start", "x", "--record", "a.gif"}, {"--record-start \"x\""}},
      {{"--start-at", "-1"}, {"--start-at \"-1\"", "not a number of seconds"}},
      {{"--start-at", "abc"}, {"--start-at \"abc\"", "SECONDS"}},
      {{"--start-at", "1e9"}, {"--start-at \"1e9\""}},
      {{"--start-at", "5s"}, {"--start-at \"5s\""}},
      {{"--start-at", ""}, {"--start-at has no value"}},
      {{"--start-at", "5", "--start-at", "6"}, {"--start-at is given 2 times"}},
      {{"--start-at", "5.5", "--until", "5"}, {"--start-at 5.5 is past --until 5"}},
      {{"--until", "0.25", "--start-at", "0.250000001"}, {"--start-at 0.250000001 is past --until 0.25"}},
      {{"--headless", "--start-at", "5"}, {"--start-at 5 is for the window", "--record-start"}},
      // Empty or missing values.
      {{"--until", ""}, {"--until has no value", "SECONDS"}},
      {{"--until"}, {"--until has no value"}},
      {{"--until="}, {"--until has no value"}},
      {{"--speed", ""}, {"--speed has no value", "PERCENT"}},
      {{"--memory", ""}, {"--memory has no value"}},
      {{"--trace", ""}, {"--trace has no value", "FILE"}},
      {{"--trace", "--headless"}, {"--trace has no value"}},
      {{"--port-log", ""}, {"--port-log has no value"}},
      {{"--present-log", ""}, {"--present-log has no value", "FILE"}},
      {{"--headless", "--present-log", "p.txt"}, {"--present-log is for the window"}},
      {{"--frames", ""}, {"--frames has no value", "DIR"}},
      {{"--record", ""}, {"--record has no value"}},
      {{"--rom-font", ""}, {"--rom-font has no value"}},
      {{"--capture-dir", ""}, {"--capture-dir has no value"}},
      {{"--keys", ""}, {"--keys has no value"}},
      {{"--screenshot", ""}, {"--screenshot has no value"}},
      // Screenshots and key scripts.
      {{"--screenshot", "later.png"}, {"--screenshot \"later.png\"", "SECONDS:FILE"}},
      {{"--screenshot", "x:a.png"}, {"--screenshot \"x:a.png\"", "\"x\""}},
      {{"--screenshot", "1:"}, {"--screenshot \"1:\"", "no file"}},
      {{"--screenshot", "1:a.png", "2:b.png"}, {"\"2:b.png\""}},
      {{"--keys", "1:down:nokey"}, {"--keys", "\"nokey\""}},
      {{"--keys", "1:tap:a\n"}, {"--keys", "a\\x0A"}},
      {{"--keys", Taps(2049)}, {"--keys", "4098 key events", "4096", "a tap is two"}},
      // The shape of the command line.
      {{"--speed", "100", "--speed", "200"}, {"--speed is given 2 times", "\"100\"", "\"200\""}},
      {{"--trace", "a", "--trace", "b", "--trace", "c"}, {"--trace is given 3 times"}},
      {{"--headless=1"}, {"--headless takes no value"}},
      {{"--fullscreen=0"}, {"--fullscreen takes no value"}},
      {{"--headless="}, {"--headless takes no value"}},
      {{"--until", "5", "--integer-scaling="}, {"--integer-scaling takes no value"}},
      {{"--until", "."}, {"--until \".\""}},
      {{"--no-such-option"}, {"\"--no-such-option\"", "not an option"}},
      // Every option has two dashes; a word with one is no option, not -h and some letters.
      {{"-headless"}, {"\"-headless\"", "not an option"}},
      {{"-h"}, {"\"-h\"", "not an option"}},
      {{"-until", "5"}, {"\"-until\"", "not an option"}},
      {{"--until", "5", "-x"}, {"\"-x\"", "not an option"}},
      {{"--until", "1", "stray"}, {"\"stray\"", "not an option"}},
      // Options that only a recording uses.
      {{"--record-start", "3"}, {"--record-start \"3\"", "needs --record"}},
      {{"--gif-scale", "1"}, {"--gif-scale \"1\"", "--record"}},
      {{"--gif-scale", "1", "--record", "a.mp4"}, {"--gif-scale \"1\"", "\"a.mp4\""}},
      // The kind of recording comes from the file name, and only four are known.
      {{"--record", "a.avi"}, {"--record \"a.avi\"", "kind", ".gif, .mp4, .webm or .mkv"}},
      {{"--record", "recording"}, {"--record \"recording\"", ".gif, .mp4, .webm or .mkv"}},
      {{"--record", "a.gif/run"}, {"--record \"a.gif/run\"", ".gif, .mp4, .webm or .mkv"}},
      {{"--record", "a.gif.part"}, {"--record \"a.gif.part\"", ".gif, .mp4, .webm or .mkv"}},
      // Video sizes: the shape, then the largest that ffmpeg is given memory for.
      {{"--record", "a.mp4", "--video-size", "3842x2880"}, {"--video-size \"3842x2880\"", "larger than 3840x2880"}},
      {{"--record", "a.mp4", "--video-size", "3840x2882"}, {"--video-size \"3840x2882\"", "larger than 3840x2880"}},
      {{"--record", "a.mkv", "--video-size", "7680x4320"}, {"--video-size \"7680x4320\"", "larger than 3840x2880"}},
      {{"--record", "a.mp4", "--video-size", "99999999999x100"}, {"--video-size \"99999999999x100\"", "3840x2880"}},
      {{"--record", "a.mp4", "--video-size", "158x100"}, {"--video-size \"158x100\"", "from 160x100"}},
      {{"--record", "a.mp4", "--video-size", "640x"}, {"--video-size \"640x\"", "WxH"}},
      {{"--record", "a.mp4", "--video-size", ""}, {"--video-size \"\"", "WxH"}},
      // Looks and views.
      {{"--look", "tv"}, {"--look \"tv\"", "crt or sharp"}},
      {{"--look", "CRT"}, {"--look \"CRT\"", "crt or sharp"}},
      {{"--look", ""}, {"--look has no value", "crt or sharp"}},
      {{"--look", "crt", "--look", "sharp"}, {"--look is given 2 times"}},
      {{"--view-size", "159x100"}, {"--view-size \"159x100\"", "out of range", "160x100 to 3840x2880"}},
      {{"--view-size", "160x99"}, {"--view-size \"160x99\"", "out of range"}},
      {{"--view-size", "3841x2880"}, {"--view-size \"3841x2880\"", "out of range"}},
      {{"--view-size", "3840x2881"}, {"--view-size \"3840x2881\"", "out of range"}},
      {{"--view-size", "99999999999x100"}, {"--view-size \"99999999999x100\"", "out of range"}},
      {{"--view-size", "1600"}, {"--view-size \"1600\"", "not WxH", "160x100 to 3840x2880"}},
      {{"--view-size", "+640x400"}, {"--view-size \"+640x400\"", "not WxH"}},
      {{"--view-size", "640x400x2"}, {"--view-size \"640x400x2\"", "not WxH"}},
      {{"--view-size", "640X400"}, {"--view-size \"640X400\"", "not WxH"}},
      {{"--view-size", ""}, {"--view-size \"\"", "not WxH"}},
      {{"--view-screenshot", ""}, {"--view-screenshot has no value"}},
      {{"--view-screenshot", "later.png"}, {"--view-screenshot \"later.png\"", "SECONDS:FILE"}},
      {{"--view-screenshot", "x:a.png"}, {"--view-screenshot \"x:a.png\"", "\"x\""}},
      {{"--view-screenshot", "1:"}, {"--view-screenshot \"1:\"", "no file"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Joined(c.arguments));
    HostOptions options;
    const CommandLineResult result = Parse(c.arguments, options);
    EXPECT_FALSE(result.run);
    // The tests that start the program compare with the number 2 itself, so this constant cannot
    // drift without one of them failing.
    EXPECT_EQ(result.status, kExitUsage);
    // A refusal must not also carry help or version text, which would end up on standard output.
    EXPECT_TRUE(result.output.empty()) << result.output;
    EXPECT_EQ(result.error.rfind("intro: ", 0), 0u) << result.error;
    // The message holds no newline, not even a final one; the program's output further down has
    // exactly one. A newline inside a value is therefore shown escaped: "1\n2" comes back as
    // 1\x0A2.
    EXPECT_EQ(result.error.find('\n'), std::string::npos) << result.error;
    for (const std::string& part : c.named) EXPECT_NE(result.error.find(part), std::string::npos) << result.error;
  }
}

// The same from outside, with the input files the programs read before they run.
TEST(CommandLine, BadInputGivesOneLineOnStandardErrorAndStatus2) {
  // The files below live in a folder of this test's own, so the missing name is certain to be
  // missing.
  const std::string dir = MakeTempDir("command-line");
  const std::string short_font = dir + "/short.bin";
  const std::string long_font = dir + "/long.bin";
  // Opening a FIFO for reading normally blocks until somebody opens it for writing, so this case
  // would hang a program that opens the font like a plain file.
  const std::string fifo = dir + "/font.fifo";
  // One byte short of the 4096 a font needs. The stream is a temporary, so the file is flushed and
  // closed at the end of this statement, before a program reads it.
  std::ofstream(short_font, std::ios::binary) << std::string(4095, '\xff');
  // Longer than 4096, to show that a file which is too big is refused and not just cut to size.
  std::ofstream(long_font, std::ios::binary) << std::string(5000, '\xff');
  // Without the FIFO its case would fail with a misleading "No such file", so the test stops at
  // once if it cannot be made.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::vector<std::string> arguments;
    // For /dev/zero the message must name the kind of file: the device never reaches an end, so
    // its size cannot be found by reading it through.
    std::vector<std::string> named;
  } cases[] = {
      {{"--no-such-option"}, {"--no-such-option"}},
      {{"--headless", "--keys", "1:down:nokey"}, {"nokey"}},
      {{"--headless", "--keys", Taps(2049)}, {"a tap is two"}},
      {{"--headless", "--until", "soon"}, {"--until", "soon"}},
      {{"--headless", "--until", ""}, {"--until has no value"}},
      {{"--headless", "--speed", "abc"}, {"--speed \"abc\""}},
      {{"--headless", "--memory", "10"}, {"--memory \"10\""}},
      {{"--headless", "--screenshot", "later.png"}, {"later.png"}},
      {{"--headless", "--rom-font", short_font}, {"--rom-font", "4095 bytes", "4096"}},
      {{"--headless", "--rom-font", long_font}, {"--rom-font", "5000 bytes"}},
      {{"--headless", "--rom-font", dir + "/missing.bin"}, {"missing.bin", "No such file"}},
      {{"--headless", "--rom-font", "/dev/zero"}, {"\"/dev/zero\" is a character device", "4096"}},
      {{"--headless", "--rom-font", dir}, {"is a directory"}},
      // Nobody writes to the FIFO: it gives nothing, and the start does not wait for a writer.
      {{"--headless", "--rom-font", fifo}, {"font.fifo\" gives 0 bytes"}},
      // A name with what a terminal would act on stays one line, escaped.
      {{"--headless", "--rom-font", dir + "/\x1B]0;title\x07\n.bin"},
       {"\\x1B]0;title\\x07\\x0A.bin\"", "No such file"}},
      {{"--headless", "--machine", "8086"}, {"--machine \"8086\"", "486dx2-66"}},
      {{"--headless", "--machine", ""}, {"--machine has no value"}},
      {{"--headless", "--cycles", "5"}, {"--cycles \"5\""}},
      {{"--headless", "--video-bus", "vlb"}, {"--video-bus \"vlb\"", "isa"}},
      {{"--headless", "--record", "a.mp4", "--video-size", "1601x1200"}, {"--video-size \"1601x1200\"", "even"}},
      {{"--headless", "--record", "a.mp4", "--video-size", "1600"}, {"--video-size \"1600\""}},
      {{"--headless", "--record", "a.mp4", "--video-size", "+640x400"}, {"--video-size \"+640x400\""}},
      {{"--headless", "--record", "a.mp4", "--video-size", "80x50"}, {"--video-size \"80x50\""}},
      {{"--headless", "--record", "a.gif", "--video-size", "640x480"}, {"needs a video --record"}},
      {{"--headless", "--video-size", "640x480"}, {"needs a video --record"}},
      {{"--headless", "--record", "a.avi"}, {"--record \"a.avi\"", ".gif, .mp4, .webm or .mkv"}},
      {{"--headless", "--record", "a.mp4", "--video-size", "7680x4320"}, {"larger than 3840x2880"}},
      {{"--headless", "--look", "tv"}, {"--look \"tv\"", "crt or sharp"}},
      {{"--headless", "--view-size", "80x50"}, {"--view-size \"80x50\"", "out of range"}},
      {{"--headless", "--start-at", "5"}, {"--start-at 5 is for the window"}},
      {{"--start-at", "-1"}, {"--start-at \"-1\""}},
      {{"--start-at", "7", "--until", "6.5"}, {"--start-at 7 is past --until 6.5"}},
      {{"-headless"}, {"\"-headless\" is not an option"}},
  };
  for (const auto& c : cases) {
    // The program comes first, then the words of the case, just as a shell would start it.
    std::vector<std::string> argv = {INTRO_BINARY};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    SCOPED_TRACE(Joined(c.arguments));
    // The limit turns a hang, on the FIFO or on a run that should have been refused, into a
    // failure of the timed_out check.
    const ProcessResult result = RunProcess(argv, 60);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_status, 2);
    for (const std::string& part : c.named) EXPECT_NE(result.err.find(part), std::string::npos) << result.err;
    // Exactly one newline: none would leave the line unfinished, and more would mean that a second
    // message or an unescaped name got through.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_TRUE(result.out.empty()) << "nothing ran: " << result.out;
  }
}

// The time limit counts from the program's start: the DOS prompt before it (about 7 ms of
// video stores at 100 %, ten times that at 10 %) takes no time, and a limit inside it, or at
// the very start, ends the run with status 124 like any other.
TEST(CommandLine, AnyTimeLimitEndsTheRunWithStatus124) {
  // Two programs, three speeds and seven limits make 42 runs, since the prompt's cost changes with
  // the speed and each limit falls at a different point of it.
  for (const char* program : {INTRO_BINARY, FONTDEMO_BINARY}) {
    for (const char* speed : {"10", "100", "1000"}) {
      // From no time at all and a single nanosecond up to well past the prompt. 0.007 and 0.07 lie
      // close to the prompt's own cost at 100 % and at 10 %, where a limit measured from the wrong
      // moment would be most likely to show.
      for (const char* until : {"0", "0.000000001", "0.0007", "0.001", "0.007", "0.07", "0.3"}) {
        SCOPED_TRACE(std::string(program) + " --speed " + speed + " --until " + until);
        const ProcessResult result = RunProcess({program, "--headless", "--speed", speed, "--until", until}, 60);
        EXPECT_EQ(result.exit_status, 124) << result.err;
        // The text is checked as well as the status, so the run is known to have ended by its time
        // limit and not for another reason.
        EXPECT_NE(result.err.find("did not end within"), std::string::npos) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
      }
    }
  }
}

// At 10 % the prompt costs about 73 ms, yet a 30 ms limit still sees the program's first two
// refreshes (at 12.7 and 27.0 ms), and the trace's times count from the program's start.
TEST(CommandLine, TheTimeLimitAndTheTraceCountFromTheProgramsStart) {
  const std::string dir = MakeTempDir("until-start");
  const std::string trace = dir + "/trace.txt";
  // The limit of 0.03 s is shorter than the prompt at this speed. If the prompt's time counted,
  // the run would end before the program drew anything and the trace would be empty.
  const ProcessResult result =
      RunProcess({INTRO_BINARY, "--headless", "--speed", "10", "--until", "0.03", "--trace", trace}, 60);
  EXPECT_EQ(result.exit_status, 124) << result.err;
  // The file is read after the process has ended, and a run cut off by its limit must still leave
  // the trace it had gathered.
  std::istringstream lines(ReadFileBytes(trace));
  std::vector<uint64_t> times;
  uint64_t number = 0, time_ns = 0;
  std::string rest;
  // A trace line starts with a number and a time in nanoseconds; getline takes whatever follows. A
  // line of another shape ends the loop early, and the count below then fails.
  while (lines >> number >> time_ns && std::getline(lines, rest)) {
    // Lines are numbered from 0 without gaps, so the number equals how many were read before it.
    EXPECT_EQ(number, times.size());
    times.push_back(time_ns);
  }
  // A third refresh would come about 14.3 ms after the second, near 41 ms, which is past the
  // limit. The test stops on another count because both entries are indexed next.
  ASSERT_EQ(times.size(), 2u);
  // 14.27 ms is about one refresh period, the distance between 12.7 and 27.0 ms, so the first
  // refresh must come within one period of the program's start. Times that included the 73 ms
  // prompt would be far above this.
  EXPECT_LT(times[0], 14270000u);
  // The second refresh must lie inside the 30 ms limit itself.
  EXPECT_LT(times[1], 30000000u);
}

TEST(CommandLine, AnUnwritableOutputFailsBeforeAnythingRuns) {
  const std::string dir = MakeTempDir("unwritable");
  for (const char* option : {"--trace", "--port-log"}) {
    SCOPED_TRACE(option);
    // The folders in the path do not exist, so the file cannot be created whatever rights the user
    // has. The limit of one second bounds a run that goes ahead after all.
    const ProcessResult result =
        RunProcess({FONTDEMO_BINARY, "--headless", option, dir + "/no/such/dir/out.txt", "--until", "1"});
    // Status 4 sets this apart from status 2: the command line is well formed, but the output
    // cannot be made.
    EXPECT_EQ(result.exit_status, 4);
    EXPECT_NE(result.err.find("cannot write"), std::string::npos) << result.err;
  }
}

TEST(CommandLine, WithoutADisplayTheWindowFailsWithOneLineAndStatus3) {
  // The environment given holds just PATH and HOME. Variables such as DISPLAY and WAYLAND_DISPLAY
  // are left out, so the outcome is the same on a desktop and on a build machine.
  const ProcessResult result = RunProcess({FONTDEMO_BINARY, "--until", "5"}, 60, {"PATH=/usr/bin:/bin", "HOME=/tmp"});
  EXPECT_EQ(result.exit_status, 3);
  // The line opens with the program's own name, as the refusals of the command line do.
  EXPECT_NE(result.err.find("fontdemo: cannot open a window"), std::string::npos) << result.err;
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  EXPECT_TRUE(result.out.empty()) << "nothing ran: " << result.out;
}

}  // namespace
