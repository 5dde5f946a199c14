// Key scripts and times in seconds, as the command line takes them.
#include "host/shared/key_script.h"

#include <gtest/gtest.h>

namespace {

// Checks how text from the command line becomes nanosecond counts and key events. Times go through
// ParseSeconds and come back out of SecondsText, compared as integers so that no rounding can
// hide. Scripts go through ParseKeyScript, which fills a list of events when it succeeds and an
// error text when it refuses. The refusal tests look at the returned verdict and, for scripts, at
// whether the message names the faulty piece.
TEST(ParseSeconds, TakesDecimalSecondsExactlyToTheNanosecond) {
  const struct {
    const char* text;
    uint64_t ns;
  } cases[] = {{"0", 0},
               {"12", 12000000000ULL},
               {"0.5", 500000000ULL},
               {".25", 250000000ULL},
               {"1.000000001", 1000000001ULL},
               {"3.1", 3100000000ULL},
               {"5.", 5000000000ULL},
               // Decimal, whatever the leading zeros.
               {"010", 10000000000ULL},
               {"007.50", 7500000000ULL},
               {"999999999.999999999", 999999999999999999ULL}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts at a value that no case expects, so a parser that returned true without writing its
    // result would fail even for "0".
    uint64_t ns = 99;
    ASSERT_TRUE(ParseSeconds(c.text, ns));
    EXPECT_EQ(ns, c.ns);
  }
}

TEST(SecondsText, WritesNineDigitsOfFractionThatParseSecondsReadsBack) {
  const struct {
    uint64_t ns;
    const char* text;
  } cases[] = {{0, "0.000000000"},
               {1, "0.000000001"},
               {12500000000ULL, "12.500000000"},
               {999999999999999999ULL, "999999999.999999999"}};
  for (const auto& c : cases) {
    EXPECT_EQ(SecondsText(c.ns), c.text);
    uint64_t back = 0;
    // The fraction's leading zeros matter here: 1 ns must come out as "0.000000001", since a bare
    // "0.1" would read back as 100000000.
    ASSERT_TRUE(ParseSeconds(SecondsText(c.ns), back));
    EXPECT_EQ(back, c.ns);
  }
}

TEST(ParseSeconds, RefusesWhatIsNotANonNegativeNumber) {
  // "0.0000000001" has a tenth fraction digit, finer than a nanosecond, and is refused rather than
  // rounded. "1000000000" is one second past the nine whole digits accepted above.
  for (const char* text :
       {"", "-1", "1e3", "abc", "1.2.3", "0.0000000001", " 1", "1,5", "0x10", "+1", ".", "1000000000"}) {
    SCOPED_TRACE(text);
    uint64_t ns = 0;
    EXPECT_FALSE(ParseSeconds(text, ns));
  }
}

TEST(ParseKeyScript, ReadsDownUpAndTapInTimeOrder) {
  std::vector<KeyEvent> events;
  std::string error;
  ASSERT_TRUE(ParseKeyScript("2:tap:a,0.5:down:esc,1:up:esc,3:down:ctrl-break", events, error)) << error;
  // The tap is written first but lands third, because events are sorted by time. It becomes two
  // events 100 ms apart: a press at 2000000000 and a release at 2100000000.
  const std::vector<std::tuple<uint64_t, Key, bool>> expected = {{500000000, Key::kEscape, true},
                                                                 {1000000000, Key::kEscape, false},
                                                                 {2000000000, Key::kA, true},
                                                                 {2100000000, Key::kA, false},
                                                                 {3000000000, Key::kCtrlBreak, true}};
  // Must stop the test on a mismatch, since the loop below indexes expected by the size of events.
  ASSERT_EQ(events.size(), expected.size());
  for (size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(events[i].time_ns, std::get<0>(expected[i]));
    EXPECT_EQ(events[i].key, std::get<1>(expected[i]));
    EXPECT_EQ(events[i].pressed, std::get<2>(expected[i]));
  }
}

TEST(ParseKeyScript, KnowsEveryDocumentedKeyName) {
  std::vector<std::string> names = {"esc",   "enter",  "space", "up",   "down",      "left",
                                    "right", "lshift", "lctrl", "lalt", "ctrl-break"};
  for (char c = 'a'; c <= 'z'; ++c) names.push_back(std::string(1, c));
  for (char c = '0'; c <= '9'; ++c) names.push_back(std::string(1, c));
  for (int f = 1; f <= 12; ++f) names.push_back("f" + std::to_string(f));
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    std::vector<KeyEvent> events;
    std::string error;
    EXPECT_TRUE(ParseKeyScript("1:down:" + name, events, error)) << error;
  }
}

TEST(ParseKeyScript, TakesOneCommaAtEitherEndAlike) {
  for (const char* script : {"1:tap:a", "1:tap:a,", ",1:tap:a", ",1:tap:a,"}) {
    SCOPED_TRACE(script);
    std::vector<KeyEvent> events;
    std::string error;
    ASSERT_TRUE(ParseKeyScript(script, events, error)) << error;
    // A tap is two events, so a count of 2 shows that the extra comma added nothing.
    EXPECT_EQ(events.size(), 2u);
  }
}

TEST(ParseKeyScript, NamesTheBadPartOfAScript) {
  // One comma at either end is dropped, but what then remains must not hold an empty item: "," and
  // "1:tap:a,," still fail. The case for x searches for the quotes too, as a bare x could turn up
  // inside another word.
  const struct {
    const char* script;
    const char* named;
  } cases[] = {
      {"1:down:nokey", "nokey"},     {"x:down:a", "\"x\""}, {"1:press:a", "press"}, {"1:down", "SECONDS:ACTION:KEY"},
      {"1:tap:a,,2:tap:b", "empty"}, {"-1:tap:a", "-1"},    {",", "empty"},         {",,1:tap:a", "empty"},
      {"1:tap:a,,", "empty"},        {"", "empty"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    std::vector<KeyEvent> events;
    std::string error;
    EXPECT_FALSE(ParseKeyScript(c.script, events, error));
    EXPECT_NE(error.find(c.named), std::string::npos) << error;
  }
}

}  // namespace
