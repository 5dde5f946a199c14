// The page's parameters and their command-line twins read by the one row of the options
// table they share: the same value, an empty one or a repeat gets the same verdict on both.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/run/options.h"
#include "host/shared/option_table.h"
#include "host/web/page_options.h"

namespace {

const ProgramInfo kIntro = {"intro", "INTRO", nullptr};

struct Verdict {
  bool taken;
  std::string error;
};

// --NAME=VALUE for each value, as the command line gets it.
Verdict OnTheCommandLine(const std::string& name, const std::vector<std::string>& values) {
  std::vector<std::string> words;
  for (const std::string& value : values) words.push_back("--" + name + "=" + value);
  std::vector<const char*> argv = {"intro"};
  for (const std::string& word : words) argv.push_back(word.c_str());
  HostOptions options;
  const CommandLineResult result = ParseCommandLine(static_cast<int>(argv.size()), argv.data(), kIntro, options);
  return {result.run, result.error};
}

// NAME=VALUE for each value, as the page's query gives it.
Verdict OnThePage(const std::string& name, const std::vector<std::string>& values) {
  const QueryLookup lookup = [&name, &values](const char* asked) {
    return name == asked ? values : std::vector<std::string>{};
  };
  PageOptions options;
  Verdict verdict;
  verdict.taken = ReadPageOptions(lookup, options, verdict.error);
  return verdict;
}

void ExpectTheSameVerdict(const std::string& name, const std::vector<std::string>& values, bool taken) {
  std::string given;
  for (const std::string& value : values) given += " " + name + "=" + value.substr(0, 40);
  SCOPED_TRACE(given);
  const Verdict command_line = OnTheCommandLine(name, values);
  const Verdict page = OnThePage(name, values);
  EXPECT_EQ(command_line.taken, taken) << command_line.error;
  EXPECT_EQ(page.taken, taken) << page.error;
  // A refusal is one line that names the option as its host spells it.
  if (!command_line.taken) {
    EXPECT_NE(command_line.error.find("--" + name), std::string::npos) << command_line.error;
  }
  if (!page.taken) {
    EXPECT_EQ(page.error.compare(0, name.size(), name), 0) << page.error;
  }
  EXPECT_EQ(page.error.find('\n'), std::string::npos);
}

std::string Taps(size_t count) {
  std::string script;
  for (size_t i = 0; i < count; ++i) script += (i == 0 ? "" : ",") + std::to_string(i) + ":tap:a";
  return script;
}

// The table's rows that both hosts offer.
std::vector<OptionRow> SharedRows() {
  std::vector<OptionRow> rows;
  for (const OptionRow& row : kOptionRows) {
    if (row.command_line && row.page_place != 0) rows.push_back(row);
  }
  return rows;
}

TEST(OptionTwins, TakeAndRefuseTheSameValues) {
  const size_t most_keys = static_cast<size_t>(kMaxPendingKeyEvents);
  const struct {
    std::string name;
    std::vector<std::string> values;
    bool taken;
  } cases[] = {
      {"keys", {"2:tap:space,1:down:esc"}, true},
      // As many events as the keyboard queues (a tap is two). One more is refused when the
      // page schedules them, after reading.
      {"keys", {Taps(most_keys / 2)}, true},
      {"keys", {"1:down:nokey"}, false},
      {"keys", {"1:down:esc,"}, true},
      {"keys", {"1:down"}, false},
      {"keys", {"1:hold:esc"}, false},
      {"until", {"2.5"}, true},
      {"until", {".5"}, true},
      {"until", {"5."}, true},
      {"until", {"0"}, true},
      {"until", {"-1"}, false},
      {"until", {"1e3"}, false},
      {"until", {"0x10"}, false},
      {"until", {"1.0000000001"}, false},
      {"until", {" 1"}, false},
      {"machine", {"486dx2-66"}, true},
      {"machine", {"8086"}, false},
      {"machine", {"FAST"}, false},
      {"cycles", {"020000"}, true},
      {"cycles", {"0x100"}, false},
      {"cycles", {"+100"}, false},
      {"cycles", {"100 "}, false},
      {"cycles", {"99999999999999999999"}, false},
      {"look", {"sharp"}, true},
      {"look", {"crt"}, true},
      {"look", {"CRT"}, false},
      {"look", {"bogus"}, false},
      // Given twice, even alike.
      {"until", {"1", "2"}, false},
      {"look", {"crt", "crt"}, false},
      {"keys", {"1:tap:a", "2:tap:b"}, false},
  };
  for (const auto& c : cases) ExpectTheSameVerdict(c.name, c.values, c.taken);
}

// From the table itself, so that a row added to both hosts is checked as well.
TEST(OptionTwins, RefuseAnEmptyValueARepeatAndANumberOutsideItsRangeAlike) {
  const std::vector<OptionRow> rows = SharedRows();
  ASSERT_FALSE(rows.empty());
  for (const OptionRow& row : rows) {
    SCOPED_TRACE(row.name);
    ExpectTheSameVerdict(row.name, {""}, row.empty_allowed);
    if (row.value != OptionValue::kWholeNumber) continue;
    ExpectTheSameVerdict(row.name, {std::to_string(row.min)}, true);
    ExpectTheSameVerdict(row.name, {std::to_string(row.max)}, true);
    ExpectTheSameVerdict(row.name, {std::to_string(row.min - 1)}, false);
    ExpectTheSameVerdict(row.name, {std::to_string(row.max + 1ull)}, false);
    ExpectTheSameVerdict(row.name, {std::to_string(row.min), std::to_string(row.min)}, row.repeatable);
  }
}

// The page's own switches are no options of the command line, and its rows are the ones it
// names when it meets a parameter it does not know.
TEST(OptionTwins, ThePagesOwnRowsAreItsOnly) {
  std::string known;
  for (const OptionRow& row : PageOptionRows()) known += (known.empty() ? "" : ", ") + std::string(row.name);
  EXPECT_EQ(UnknownParametersNote({"x"}), "unknown parameter left out: \"x\"; the page knows " + known);
  for (const OptionRow& row : kOptionRows) {
    if (row.command_line) continue;
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(OnThePage(row.name, {"1"}).taken);
    EXPECT_TRUE(OnThePage(row.name, {""}).taken) << "a switch given empty is on";
    EXPECT_FALSE(OnThePage(row.name, {"1", "1"}).taken);
    bool command_line_twin = false;
    for (const OptionRow& other : kOptionRows) {
      command_line_twin |= other.command_line && std::string(other.name) == row.name;
    }
    if (!command_line_twin) {
      EXPECT_FALSE(OnTheCommandLine(row.name, {"1"}).taken);
    }
  }
}

}  // namespace
