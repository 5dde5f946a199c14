// The manual page made from the options table: texts that roff would take for requests or
// escapes come out as text, and the footer's lists and exit statuses find their sections.
#include "host/run/manual_page.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/run_process.h"

namespace {

// Builds a manual page from a small made-up options table and checks the roff source by searching
// for fragments, then has man render the same page. Sample supplies texts chosen to need escaping
// and a footer with two lists, a plain paragraph and an exit status. A separate test drives
// SourceDate through the environment, independently of the page.
ManualText Sample() {
  ManualText text;
  text.command = "vkr-intro";
  text.version = "1.0.0~git3.abcdef12";
  text.date = "2027-01-03";
  text.description = "Plays intro on an emulated PC.";
  // The bytes C3 97 are UTF-8 for U+00D7. The literal is split after them because a hex escape
  // takes in all the hex digits that follow, so "\x972880" would be read as one oversized
  // character.
  text.options = {{"--headless", "", "Run without a window"},
                  {"--video-size", "WxH",
                   "Its size, 160x100 to 3840\xC3\x97"
                   "2880"},
                  {"--odd", "DIR", ".starts like a request, 'and a quote\\n"},
                  {"--bad-byte", "", "a stray \xFF byte"}};
  text.footer =
      "Machines (--machine; the default is fast):\n  slow: 8000 cycles\n  fast: 300000 cycles\n"
      "Video buses (--video-bus):\n  isa: 222 ns a byte\n\n"
      "Numbers are decimal.\n\n"
      "Exit status: the program's own code, 2 bad usage.";
  return text;
}

TEST(ManualPage, EscapesTextAndPlacesTheFootersParts) {
  const std::string page = ManualPage(Sample());
  const struct {
    const char* what;
    const char* roff;
  } expected[] = {
      {"title, section 6, date and version",
       ".TH VKR\\-INTRO 6 \"2027-01-03\" \"vkr\\-intro 1.0.0~git3.abcdef12\" \"Games\"\n"},
      {"the name line", ".SH NAME\nvkr\\-intro \\- plays intro on an emulated PC\n"},
      {"a flag", ".TP\n\\fB\\-\\-headless\\fR\nRun without a window\n"},
      {"a value and a character beyond ASCII",
       "\\fB\\-\\-video\\-size\\fR \\fIWxH\\fR\nIts size, 160x100 to 3840\\[u00D7]2880\n"},
      {"a line that would be a request, a backslash", "\\fIDIR\\fR\n\\&.starts like a request, 'and a quote\\en\n"},
      {"a byte that is no UTF-8", "a stray \\[uFFFD] byte\n"},
      {"a list under its heading",
       ".SS Machines (\\-\\-machine; the default is fast)\n.TP\n.B slow\n8000 cycles\n.TP\n.B fast\n"},
      {"a second heading in the same paragraph", ".SS Video buses (\\-\\-video\\-bus)\n.TP\n.B isa\n222 ns a byte\n"},
      {"a plain paragraph", ".PP\nNumbers are decimal.\n"},
      {"the exit statuses", ".SH EXIT STATUS\nThe program's own code, 2 bad usage.\n"},
  };
  // A fragment may match anywhere in the page, so this loop does not check the order of the
  // sections. The whole page is printed on failure.
  for (const auto& part : expected) {
    EXPECT_NE(page.find(part.roff), std::string::npos) << part.what << "\n" << page;
  }
  // The footer's label has to become the section heading, not stay in the text: "the program's own
  // code" then starts the section with a capital T.
  EXPECT_EQ(page.find("Exit status:"), std::string::npos) << page;
  EXPECT_LT(page.find(".SH DETAILS"), page.find(".SH EXIT STATUS"));

  // man renders it without a warning.
  const std::string path = MakeTempDir("manual-page") + "/vkr-intro.6";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before man opens it.
  std::ofstream(path) << page;
  const ProcessResult shown =
      RunProcess({"/usr/bin/env", "MANWIDTH=80", "LC_ALL=C.UTF-8", "man", "--warnings", "-l", path});
  // env returns 127 when it cannot find the command, which tells an absent man from one that
  // rejects the page.
  if (shown.exit_status == 127) GTEST_SKIP() << "man is not installed (bash scripts/setup.sh test)";
  EXPECT_EQ(shown.exit_status, 0);
  EXPECT_EQ(shown.err, "");
  EXPECT_NE(shown.out.find("Its size, 160x100 to 3840\xC3\x97"
                           "2880"),
            std::string::npos)
      << shown.out;
}

TEST(ManualPage, DateComesFromSourceDateEpoch) {
  // 1767225600 s is exactly 20,454 days of 86,400 s, which lands on 2026-01-01. Zero is a valid
  // time, while trailing letters, an empty value and an unset variable all give an empty date.
  const struct {
    const char* epoch;  // nullptr: unset
    const char* date;
  } cases[] = {{"1767225600", "2026-01-01"}, {"0", "1970-01-01"}, {"12x", ""}, {"", ""}, {nullptr, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.epoch ? c.epoch : "unset");
    if (c.epoch) {
      setenv("SOURCE_DATE_EPOCH", c.epoch, 1);
    } else {
      unsetenv("SOURCE_DATE_EPOCH");
    }
    EXPECT_EQ(SourceDate(), c.date);
  }
  // The environment belongs to the whole test process, so the last value must not reach later
  // tests.
  unsetenv("SOURCE_DATE_EPOCH");
}

}  // namespace
