// The cost table against the program sources: its rows are exactly the program routines that
// make platform calls, so a routine that is renamed, inlined into its caller or new fails
// here instead of silently paying the default cost.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "pc/model/cycle_costs.h"
#include "pc/model/due_events.h"

namespace {

const char* const kPlatformCallNames[] = {"PeekByte", "PokeByte", "PokeWord", "FillDwords",
                                          "CopyDwords", "In", "Out"};
static_assert(sizeof kPlatformCallNames / sizeof kPlatformCallNames[0] == static_cast<size_t>(PlatformCall::kCount),
              "a name for each platform call");

struct RoutineCall {
  std::string file;  // relative to the source tree, as the table names it
  std::string routine;
  std::string call;
  bool operator<(const RoutineCall& other) const {
    return std::tie(file, routine, call) < std::tie(other.file, other.routine, other.call);
  }
};

std::ostream& operator<<(std::ostream& out, const RoutineCall& c) {
  return out << c.file << ": " << c.routine << " calls " << c.call;
}

// The text with comments, string and character literals and preprocessor lines blanked out.
std::string CodeOnly(const std::string& text) {
  std::string code = text;
  size_t i = 0;
  bool line_start = true;
  while (i < code.size()) {
    const char c = code[i];
    if (line_start && c == '#') {
      while (i < code.size() && code[i] != '\n') code[i++] = ' ';
      continue;
    }
    if (c == '\n') {
      line_start = true;
      ++i;
      continue;
    }
    if (!std::isspace(static_cast<unsigned char>(c))) line_start = false;
    if (c == '/' && i + 1 < code.size() && code[i + 1] == '/') {
      while (i < code.size() && code[i] != '\n') code[i++] = ' ';
    } else if (c == '/' && i + 1 < code.size() && code[i + 1] == '*') {
      const size_t end = code.find("*/", i + 2);
      const size_t stop = end == std::string::npos ? code.size() : end + 2;
      for (; i < stop; ++i) {
        if (code[i] != '\n') code[i] = ' ';
      }
    } else if (c == '"' || c == '\'') {
      code[i++] = ' ';
      while (i < code.size() && code[i] != c) {
        if (code[i] == '\\' && i + 1 < code.size()) code[i++] = ' ';
        code[i++] = ' ';
      }
      if (i < code.size()) code[i++] = ' ';
    } else {
      ++i;
    }
  }
  return code;
}

std::vector<std::string> Tokens(const std::string& code) {
  std::vector<std::string> tokens;
  for (size_t i = 0; i < code.size();) {
    const unsigned char c = static_cast<unsigned char>(code[i]);
    if (std::isspace(c)) {
      ++i;
    } else if (std::isalnum(c) || c == '_') {
      size_t end = i;
      while (end < code.size() && (std::isalnum(static_cast<unsigned char>(code[end])) || code[end] == '_')) ++end;
      tokens.push_back(code.substr(i, end - i));
      i = end;
    } else {
      tokens.push_back(std::string(1, code[i++]));
    }
  }
  return tokens;
}

// The name a body opening at tokens[open] belongs to: "name ( ... ) [qualifiers] {" gives
// name, a lambda "] ( ... ) {" gives operator() (what __builtin_FUNCTION names there), and
// anything else (namespace, class, initialiser) gives "".
std::string BodyOwner(const std::vector<std::string>& tokens, size_t open) {
  size_t at = open;
  while (at > 0 && (tokens[at - 1] == "const" || tokens[at - 1] == "noexcept" || tokens[at - 1] == "override" ||
                    tokens[at - 1] == "mutable")) {
    --at;
  }
  if (at == 0 || tokens[at - 1] != ")") return "";
  int depth = 0;
  size_t i = at - 1;
  for (;; --i) {
    if (tokens[i] == ")") ++depth;
    if (tokens[i] == "(" && --depth == 0) break;
    if (i == 0) return "";
  }
  if (i == 0) return "";
  const std::string& before = tokens[i - 1];
  if (before == "]") return "operator()";
  static const std::set<std::string> kStatements = {"if", "for", "while", "switch", "catch"};
  if (kStatements.count(before) != 0) return "";
  const unsigned char first = static_cast<unsigned char>(before[0]);
  return std::isalpha(first) || first == '_' ? before : "";
}

// Every (routine, platform call) that a source text makes, by the routine that __builtin_FUNCTION
// names at the call.
std::set<std::pair<std::string, std::string>> PlatformCallsIn(const std::string& text) {
  const std::vector<std::string> tokens = Tokens(CodeOnly(text));
  const std::set<std::string> calls(std::begin(kPlatformCallNames), std::end(kPlatformCallNames));
  std::set<std::pair<std::string, std::string>> found;
  std::vector<std::string> routines;  // for each open brace: the routine it lies in, or ""
  for (size_t i = 0; i < tokens.size(); ++i) {
    const std::string enclosing = routines.empty() ? "" : routines.back();
    if (tokens[i] == "{") {
      const std::string owner = BodyOwner(tokens, i);
      const bool lambda = owner == "operator()";
      routines.push_back(enclosing.empty() || lambda ? owner : enclosing);
    } else if (tokens[i] == "}") {
      if (!routines.empty()) routines.pop_back();
    } else if (!enclosing.empty() && calls.count(tokens[i]) != 0 && i + 1 < tokens.size() && tokens[i + 1] == "(") {
      found.insert({enclosing, tokens[i]});
    }
  }
  return found;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// What the program sources call, file by file.
std::set<RoutineCall> ProgramCalls() {
  const std::filesystem::path root = VKR_SOURCE_DIR;
  std::set<RoutineCall> found;
  for (const char* folder : {"draw", "palette", "intro", "fontdemo"}) {
    for (const auto& entry : std::filesystem::directory_iterator(root / folder)) {
      const std::string extension = entry.path().extension().string();
      if (extension != ".cpp" && extension != ".h") continue;
      const std::string file = std::string(folder) + "/" + entry.path().filename().string();
      for (const auto& [routine, call] : PlatformCallsIn(ReadFile(entry.path()))) found.insert({file, routine, call});
    }
  }
  return found;
}

std::set<RoutineCall> TableRows() {
  std::set<RoutineCall> rows;
  for (const RoutineCost& row : kRoutineCosts) {
    rows.insert({row.file, row.routine, kPlatformCallNames[static_cast<int>(row.call)]});
  }
  return rows;
}

TEST(CostTableTest, ScannerFindsTheRoutineThatNamesEachCall) {
  const std::string source = R"src(
    namespace {
    struct Table { constexpr Table() : of() { for (int i = 0; i < 2; ++i) of[i] = 0; } int of[2]; };
    inline uint8_t Height(uint16_t offset) { return PeekByte(HeightMap, offset); }
    }  // namespace
    // PokeWord(a, b, c) in a comment, and "Out(1, 2)" in a string, are no calls.
    void Frame() const {
      if (Height(1) > 0) { PokeByte(FrameBuffer, 0, 1); }
      const auto fill = [&](uint16_t o) { FillDwords(FrameBuffer, o, 0, 1); };
      fill(0);
      In(0x60);
    }
  )src";
  const std::set<std::pair<std::string, std::string>> expected = {
      {"Height", "PeekByte"}, {"Frame", "PokeByte"}, {"operator()", "FillDwords"}, {"Frame", "In"}};
  EXPECT_EQ(PlatformCallsIn(source), expected);
}

// Each program routine that makes a platform call has a row for it (with its own figure or
// kTakesDefault), and each row has its call in the sources: a renamed, inlined or new routine
// fails here.
TEST(CostTableTest, RowsAreTheProgramRoutinesThatMakePlatformCalls) {
  const std::set<RoutineCall> found = ProgramCalls();
  const std::set<RoutineCall> rows = TableRows();
  ASSERT_FALSE(found.empty()) << "no program sources under " << VKR_SOURCE_DIR;
  for (const RoutineCall& call : found) {
    EXPECT_EQ(rows.count(call), 1u) << call << ", which has no row in pc/model/cycle_costs.h";
  }
  for (const RoutineCall& row : rows) {
    EXPECT_EQ(found.count(row), 1u) << "the row " << row << " matches no call in the sources (renamed? inlined?)";
  }
}

// The lookup goes by name alone: a name that two program files define would take one figure
// for both.
TEST(CostTableTest, EachKeyNamesOneRoutine) {
  std::map<std::string, std::set<std::string>> files_of;
  for (const RoutineCall& call : ProgramCalls()) files_of[call.routine].insert(call.file);
  for (const auto& [routine, files] : files_of) {
    EXPECT_EQ(files.size(), 1u) << routine << " makes platform calls in " << files.size() << " files";
  }
}

// The folded lookup: a row's figure for its own call only, the default for everything else,
// whole names only, and the due-event policy by routine.
TEST(CostTableTest, LookupTakesTheRowOfTheWholeNameAndCall) {
  constexpr uint32_t kDefaultRead = DefaultCallCost(PlatformCall::kPeekByte).cycles;
  static_assert(RoutineCallCost("Height", PlatformCall::kPeekByte).cycles == 5, "the row's own figure");
  static_assert(RoutineCallCost("Height", PlatformCall::kPokeByte).cycles == 3, "another call of a named routine");
  static_assert(RoutineCallCost("HeightMap", PlatformCall::kPeekByte).cycles == kDefaultRead, "a longer name");
  static_assert(RoutineCallCost("Heigh", PlatformCall::kPeekByte).cycles == kDefaultRead, "a shorter name");
  static_assert(RoutineCallCost("Height", PlatformCall::kPeekByte).due_events == DueEvents::kAtNextDeviceAccess &&
                    RoutineCallCost("SmoothRun", PlatformCall::kPeekByte).due_events == DueEvents::kAtTheCall,
                "events wait only in the routines listed");
  // The unoptimised builds' cached lookup gives what the folded one gives.
  for (const RoutineCost& row : kRoutineCosts) {
    const CallCost cost = CallCostAt(row.routine, row.call);
    EXPECT_EQ(cost.cycles, row.cycles == kTakesDefault ? kDefaultCycles[static_cast<int>(row.call)] : row.cycles)
        << row.routine;
  }
}

TEST(CostTableTest, RoutinesLeavingDueEventsHaveRows) {
  for (const char* routine : kRoutinesLeavingDueEvents) {
    bool has_row = false;
    for (const RoutineCost& row : kRoutineCosts) has_row = has_row || std::string(row.routine) == routine;
    EXPECT_TRUE(has_row) << routine;
  }
}

}  // namespace
