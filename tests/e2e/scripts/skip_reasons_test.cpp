// scripts/skip_reasons.awk, which scripts/run_ctest.sh runs after ctest, on a made-up ctest
// JUnit file: a GoogleTest skip with a two-line reason holding XML escapes, a skip line of a
// test that prints one, a skip with no reason, a passed test that mentions skipping and a
// failed one; only the skips are listed, each with its reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/run_process.h"

namespace {

constexpr char kResults[] = R"XML(<?xml version="1.0" encoding="UTF-8"?>
<testsuite name="Linux-c++"
	tests="5"
	skipped="3"
	>
	<testcase name="Paths/OutputTest.ReadOnly/read_only" classname="Paths/OutputTest.ReadOnly/read_only" time="0.1" status="notrun">
		<skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/>
		<system-out>Running main() from gtest_main.cc
[ RUN      ] Paths/OutputTest.ReadOnly/read_only
/src/tests/host/output_test.cpp:110: Skipped
run as root &amp; permissions &lt;0500&gt; do not stop it
second line
[  SKIPPED ] Paths/OutputTest.ReadOnly/read_only (97 ms)
[  SKIPPED ] 1 test, listed below:
[  SKIPPED ] Paths/OutputTest.ReadOnly/read_only
</system-out>
	</testcase>
	<testcase name="Window.Passes" classname="Window.Passes" time="0.1" status="run">
		<system-out>Skipping nothing: all checks passed
</system-out>
	</testcase>
	<testcase name="window_under_xvfb" classname="window_under_xvfb" time="0.1" status="notrun">
		<skipped message="SKIP_RETURN_CODE=77"/>
		<system-out>window_test: xdotool is not installed; skipped
</system-out>
	</testcase>
	<testcase name="Quiet.Skip" classname="Quiet.Skip" time="0.1" status="notrun">
		<skipped message="SKIP_RETURN_CODE=77"/>
		<system-out></system-out>
	</testcase>
	<testcase name="Broken.Fails" classname="Broken.Fails" time="0.1" status="fail">
		<failure message="Failed">skipped nothing</failure>
		<system-out>it failed
</system-out>
	</testcase>
</testsuite>
)XML";

// The list skip_reasons.awk prints for `results`, as the file's text.
ProcessResult SkipReasons(const std::string& results) {
  const std::string path = MakeTempDir("skip_reasons") + "/results.xml";
  std::ofstream(path) << results;
  return RunProcess({"/usr/bin/env", "awk", "-f", std::string(VKR_SOURCE_DIR) + "/scripts/skip_reasons.awk", path});
}

TEST(SkipReasons, ListsEachSkippedTestWithItsReason) {
  const ProcessResult listed = SkipReasons(kResults);
  ASSERT_EQ(listed.exit_status, 0) << listed.err;
  EXPECT_EQ(listed.out,
            "Skipped tests and why:\n"
            "  Paths/OutputTest.ReadOnly/read_only: run as root & permissions <0500> do not stop it; second line\n"
            "  window_under_xvfb: window_test: xdotool is not installed; skipped\n"
            "  Quiet.Skip: no reason printed (SKIP_RETURN_CODE=77)\n"
            "3 skipped\n");
}

// No skip, no list: the passed test alone, which mentions skipping.
TEST(SkipReasons, ListsNothingWithoutASkip) {
  const std::string results = kResults;
  const size_t start = results.find("\t<testcase name=\"Window.Passes\"");
  const size_t end = results.find("</testcase>", start);
  ASSERT_NE(end, std::string::npos);
  const ProcessResult listed = SkipReasons(results.substr(start, end + 12 - start));
  ASSERT_EQ(listed.exit_status, 0) << listed.err;
  EXPECT_EQ(listed.out, "");
}

}  // namespace
