// Every program variable is in the lists of host/program_variables (zeroed by
// ResetProgramVariables for in-process reruns, or named as scratch), and every name listed
// is a variable: the lists are compared with the data symbols that nm finds in the plain
// object code of the program sources (not the sanitizers' own __ symbols).
#include "host/program_variables/program_variables.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/built_programs.h"
#include "tests/support/run_process.h"

namespace {

// The object files of the program sources, one a line, written beside this test by the build.
std::vector<std::string> ProgramObjects() {
  std::ifstream list(BuiltProgramPath("program_objects.txt"));
  std::vector<std::string> objects;
  for (std::string line; std::getline(list, line);) {
    if (!line.empty()) objects.push_back(line);
  }
  return objects;
}

// The names of the data symbols (bss, data, small, read-only-after-relocation) that `nm`
// lists for `object`, without their namespaces.
std::set<std::string> DataSymbols(const std::string& object, std::string& error) {
  const ProcessResult nm = RunProcess({"/usr/bin/env", "nm", "-C", "--defined-only", object});
  if (nm.exit_status != 0) error = "nm " + object + ": " + nm.err;
  std::set<std::string> names;
  std::istringstream lines(nm.out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::vector<std::string> words;
    for (std::string word; fields >> word;) words.push_back(word);
    if (words.size() < 3 || words[1].size() != 1 || std::string("bBdDgGsS").find(words[1]) == std::string::npos) {
      continue;
    }
    std::string name = words.back();
    if (name.rfind("__", 0) == 0) continue;
    if (const size_t scope = name.rfind("::"); scope != std::string::npos) name = name.substr(scope + 2);
    names.insert(name);
  }
  return names;
}

TEST(ProgramVariables, AllKnownToTheReset) {
  const std::vector<std::string> objects = ProgramObjects();
  ASSERT_FALSE(objects.empty()) << "no program_objects.txt beside the test";
  std::set<std::string> in_code;
  for (const std::string& object : objects) {
    std::string error;
    const std::set<std::string> names = DataSymbols(object, error);
    ASSERT_EQ(error, "");
    in_code.insert(names.begin(), names.end());
  }
  std::set<std::string> listed;
  for (const auto* list : {&IntroVariables(), &FontDemoVariables()}) {
    for (const ProgramVariable& variable : *list) listed.insert(variable.name);
  }
  for (const std::string& name : in_code) {
    EXPECT_EQ(listed.count(name), 1u) << name << " is a program variable missing from host/program_variables/";
  }
  for (const std::string& name : listed) {
    EXPECT_EQ(in_code.count(name), 1u) << name << " is listed in host/program_variables/ but is no variable";
  }
}

}  // namespace
