// The source tree's include layout: program code sees the platform and no device of the
// model, hosts and tools see the model through its public header, no two folders include
// each other in a circle, and no build file outside tests/ names a file of the model. Each
// rule is also run on a small planted tree, so that a rule that stopped finding anything
// fails too.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char* const kSourceSuffixes[] = {".h", ".cpp", ".cc", ".inc"};
const char* const kSkippedFolders[] = {"build", "node_modules"};

// Program code, and what may call the model from outside it.
const char* const kProgramFolders[] = {"draw", "palette", "intro", "fontdemo"};
const char* const kHostFolders[] = {"host", "bench", "fuzz", "tools", "cost_table", "harness"};

// The model's headers that only the model and its tests include.
const char* const kDeviceHeaders[] = {
    "pc/model/machine.h",    "pc/model/vga.h",          "pc/model/keyboard.h",        "pc/model/dos_runtime.h",
    "pc/model/video_bios.h", "pc/model/clock.h",        "pc/model/machine_presets.h", "pc/model/ports.h",
    "pc/model/memory.h",     "pc/model/machine_time.h",
};
// Program code: pc/pc.h, pc/glyph_art.h, the cost header and the hot-path header.
constexpr size_t kMostPlatformHeadersOfProgramCode = 4;
// Hosts and tools: the model's public header and one more (the hot-path header through pc/pc.h
// counts there).
constexpr size_t kMostModelIncludesOfHosts = 2;
// The device headers that program code must not see even by way of another header.
const char* const kForbiddenInProgramCode[] = {
    "pc/model/machine.h",         "pc/model/vga.h",        "pc/model/keyboard.h",
    "pc/model/dos_runtime.h",     "pc/model/video_bios.h", "pc/model/clock.h",
    "pc/model/machine_presets.h", "pc/model/ports.h",      "pc/model/memory.h",
};
// A fuzz target of one device, run against a reference model of it, is a device test: it
// takes the device's state and calls as the tests under tests/ do.
const char* const kDeviceFuzzTargets[] = {"fuzz/keyboard_fuzz_target.cpp"};

// pc/pc.h takes its implementation's inline accessors at its end, and the implementations
// include pc/pc.h: the one circle the platform is made of.
const char* const kImplementationFolders[] = {"pc/model", "pc/dos"};

// The macros that the emulated build of program code defines; any other condition counts
// both ways.
const std::set<std::string> kDefinedMacros = {"PC_PROGRAM_CODE"};

bool IsSource(const fs::path& path) {
  for (const char* suffix : kSourceSuffixes) {
    if (path.extension() == suffix) return true;
  }
  return false;
}

bool Under(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

template <size_t N>
bool UnderAny(const std::string& path, const char* const (&folders)[N]) {
  for (const char* folder : folders) {
    if (Under(path, folder)) return true;
  }
  return false;
}

template <size_t N>
bool OneOf(const std::string& value, const char* const (&values)[N]) {
  for (const char* v : values) {
    if (value == v) return true;
  }
  return false;
}

struct Include {
  std::string target;  // relative to the source root, as resolved
  int line;
};

// The quoted includes of every source file of the tree (paths relative to the root), with
// the branches of #if defined(PC_TARGET_DOS) and the like that the emulated build takes.
class SourceTree {
 public:
  explicit SourceTree(const fs::path& root) : root_(root) {
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
      const std::string name = it->path().filename().string();
      if (it->is_directory() && (name[0] == '.' || OneOf(name, kSkippedFolders))) {
        it.disable_recursion_pending();
        continue;
      }
      if (it->is_regular_file() && IsSource(it->path())) {
        files_.push_back(fs::relative(it->path(), root).generic_string());
      }
    }
    std::sort(files_.begin(), files_.end());
    for (const std::string& file : files_) includes_[file] = ReadIncludes(file);
  }

  const std::vector<std::string>& files() const { return files_; }
  const std::vector<Include>& IncludesOf(const std::string& file) const { return includes_.at(file); }

  // Every file that `file` includes, directly or not, with the first chain that reaches it.
  std::map<std::string, std::string> Closure(const std::string& file) const {
    std::map<std::string, std::string> chain_to;
    std::vector<std::string> queue = {file};
    chain_to[file] = file;
    for (size_t next = 0; next < queue.size(); ++next) {
      const auto found = includes_.find(queue[next]);
      if (found == includes_.end()) continue;
      for (const Include& include : found->second) {
        if (chain_to.count(include.target) != 0) continue;
        chain_to[include.target] = chain_to[queue[next]] + " -> " + include.target;
        queue.push_back(include.target);
      }
    }
    chain_to.erase(file);
    return chain_to;
  }

 private:
  std::vector<Include> ReadIncludes(const std::string& file) const {
    std::vector<Include> includes;
    std::ifstream in(root_ / file);
    std::string line;
    // For each open #if: whether its current branch is taken, and whether an earlier one was.
    struct Branch {
      int taken;  // 1 taken, 0 not, -1 unknown (counted both ways)
      bool done;
    };
    std::vector<Branch> branches;
    const auto active = [&] {
      for (const Branch& branch : branches) {
        if (branch.taken == 0) return false;
      }
      return true;
    };
    for (int number = 1; std::getline(in, line); ++number) {
      const size_t hash = line.find_first_not_of(" \t");
      if (hash == std::string::npos || line[hash] != '#') continue;
      std::string directive = line.substr(line.find_first_not_of(" \t", hash + 1));
      const auto starts = [&](const char* word) { return directive.compare(0, std::strlen(word), word) == 0; };
      if (starts("if")) {
        branches.push_back({Condition(directive), false});
        branches.back().done = branches.back().taken == 1;
      } else if (starts("elif") && !branches.empty()) {
        Branch& branch = branches.back();
        branch.taken = branch.done ? 0 : -1;
      } else if (starts("else") && !branches.empty()) {
        Branch& branch = branches.back();
        branch.taken = branch.done ? 0 : (branch.taken == 0 ? 1 : -1);
      } else if (starts("endif") && !branches.empty()) {
        branches.pop_back();
      } else if (starts("include") && active()) {
        const size_t open = directive.find('"');
        if (open == std::string::npos) continue;  // <system> headers
        const size_t close = directive.find('"', open + 1);
        const std::string name = directive.substr(open + 1, close - open - 1);
        const std::string resolved = Resolve(file, name);
        if (!resolved.empty()) includes.push_back({resolved, number});
      }
    }
    return includes;
  }

  // 1 or 0 for #if defined(X), #ifdef X, #ifndef X and #if !defined(X); -1 for anything else.
  static int Condition(const std::string& directive) {
    const auto name_after = [&](size_t at) {
      const size_t begin = directive.find_first_not_of(" \t(", at);
      const size_t end = directive.find_first_of(" \t)", begin);
      return directive.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    };
    const auto defined = [&](const std::string& name) { return kDefinedMacros.count(name) != 0 ? 1 : 0; };
    if (directive.compare(0, 7, "ifndef ") == 0) return 1 - defined(name_after(7));
    if (directive.compare(0, 6, "ifdef ") == 0) return defined(name_after(6));
    const std::string rest = directive.substr(2);
    const size_t first = rest.find_first_not_of(" \t");
    if (first == std::string::npos) return -1;
    const std::string condition = rest.substr(first);
    const bool more = condition.find("&&") != std::string::npos || condition.find("||") != std::string::npos;
    if (more) return -1;
    if (condition.compare(0, 8, "defined(") == 0 || condition.compare(0, 8, "defined ") == 0) {
      return defined(name_after(first + 2 + 7));
    }
    if (condition.compare(0, 9, "!defined(") == 0) return 1 - defined(name_after(first + 2 + 8));
    return -1;
  }

  // The tree's file that `name` names from `file`: beside it, else from the root.
  std::string Resolve(const std::string& file, const std::string& name) const {
    const fs::path beside = fs::path(file).parent_path() / name;
    if (fs::is_regular_file(root_ / beside)) return beside.lexically_normal().generic_string();
    if (fs::is_regular_file(root_ / name)) return fs::path(name).lexically_normal().generic_string();
    return "";
  }

  fs::path root_;
  std::vector<std::string> files_;
  std::map<std::string, std::vector<Include>> includes_;
};

// Program files that see more of the platform than they may, one line each.
std::vector<std::string> ProgramCodeBreaches(const SourceTree& tree) {
  std::vector<std::string> breaches;
  for (const std::string& file : tree.files()) {
    if (!UnderAny(file, kProgramFolders)) continue;
    std::vector<std::string> platform;
    for (const auto& [header, chain] : tree.Closure(file)) {
      if (!Under(header, "pc")) continue;
      platform.push_back(header);
      if (OneOf(header, kForbiddenInProgramCode)) breaches.push_back(file + " sees a device header: " + chain);
    }
    if (platform.size() > kMostPlatformHeadersOfProgramCode) {
      std::string list;
      for (const std::string& header : platform) list += " " + header;
      breaches.push_back(file + " sees " + std::to_string(platform.size()) + " headers under pc/:" + list);
    }
  }
  return breaches;
}

// Host and tool files that include more of the model than its public header allows.
std::vector<std::string> HostBreaches(const SourceTree& tree) {
  std::vector<std::string> breaches;
  for (const std::string& file : tree.files()) {
    if (!UnderAny(file, kHostFolders) || OneOf(file, kDeviceFuzzTargets)) continue;
    size_t model_includes = 0;
    for (const Include& include : tree.IncludesOf(file)) {
      if (Under(include.target, "pc/model")) ++model_includes;
    }
    if (model_includes > kMostModelIncludesOfHosts) {
      breaches.push_back(file + " includes " + std::to_string(model_includes) + " headers of pc/model/");
    }
    for (const auto& [header, chain] : tree.Closure(file)) {
      if (OneOf(header, kDeviceHeaders)) breaches.push_back(file + " sees a device header: " + chain);
    }
  }
  return breaches;
}

// A shortest circle of folders that include each other in turn, through `prefix` (the whole
// tree when empty), as "a -> b -> a" with the include that makes each step; empty when none.
std::string FolderCircle(const SourceTree& tree, const std::string& prefix) {
  std::map<std::string, std::map<std::string, std::string>> graph;  // folder -> folder -> file:line
  for (const std::string& file : tree.files()) {
    const std::string folder = fs::path(file).parent_path().generic_string();
    for (const Include& include : tree.IncludesOf(file)) {
      const std::string target = fs::path(include.target).parent_path().generic_string();
      if (target == folder || target.empty() || folder.empty()) continue;
      if (file == "pc/pc.h" && OneOf(target, kImplementationFolders)) continue;
      graph[folder].emplace(target, file + ":" + std::to_string(include.line));
    }
  }
  for (const auto& [start, edges] : graph) {
    if (!prefix.empty() && start != prefix && !Under(start, prefix)) continue;
    std::map<std::string, std::string> came_from = {{start, ""}};
    std::vector<std::string> queue = {start};
    for (size_t next = 0; next < queue.size(); ++next) {
      const std::string folder = queue[next];
      for (const auto& [target, where] : graph[folder]) {
        if (target == start) {
          std::vector<std::string> circle = {folder};
          while (!came_from[circle.back()].empty()) circle.push_back(came_from[circle.back()]);
          std::string text = start;
          std::string steps;
          for (auto it = circle.rbegin(); it != circle.rend(); ++it) {
            const std::string& from = *it;
            const std::string& to = it + 1 == circle.rend() ? start : *(it + 1);
            text += (from == start ? "" : " -> " + from);
            steps += "\n  " + graph[from][to] + " includes from " + to + "/";
          }
          return text + " -> " + start + steps;
        }
        if (came_from.count(target) == 0) {
          came_from[target] = folder;
          queue.push_back(target);
        }
      }
    }
  }
  return "";
}

// Build files outside tests/ that name a file of pc/model/ (pc/model/CMakeLists.txt lists
// its own), one line each: the model is reached as the pc_model library.
std::vector<std::string> BuildFilesReachingIntoTheModel(const fs::path& root) {
  std::vector<std::string> breaches;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = it->path().filename().string();
    const std::string path = fs::relative(it->path(), root).generic_string();
    if (it->is_directory() &&
        (name[0] == '.' || OneOf(name, kSkippedFolders) || path == "tests" || path == "pc/model")) {
      it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file() || (name != "CMakeLists.txt" && it->path().extension() != ".cmake")) continue;
    std::ifstream in(it->path());
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      const std::string code = line.substr(0, line.find('#'));
      const size_t at = code.find("pc/model/");
      if (at == std::string::npos) continue;
      const size_t after = at + std::strlen("pc/model/");
      if (after < code.size() && code[after] != ')' && code[after] != ' ' && code[after] != '"') {
        breaches.push_back(path + ":" + std::to_string(number) + " names " + code.substr(at));
      }
    }
  }
  std::sort(breaches.begin(), breaches.end());
  return breaches;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

const SourceTree& ThisTree() {
  static const SourceTree tree(VKR_SOURCE_DIR);
  return tree;
}

TEST(IncludeLayout, ProgramCodeSeesThePlatformAndNoDevice) { EXPECT_EQ(Lines(ProgramCodeBreaches(ThisTree())), ""); }

TEST(IncludeLayout, HostsAndToolsSeeTheModelThroughItsPublicHeader) { EXPECT_EQ(Lines(HostBreaches(ThisTree())), ""); }

TEST(IncludeLayout, NoBuildFileOutsideTestsNamesAFileOfTheModel) {
  EXPECT_EQ(Lines(BuildFilesReachingIntoTheModel(VKR_SOURCE_DIR)), "");
}

TEST(IncludeLayout, NoIncludeCirclesBetweenFolders) { EXPECT_EQ(FolderCircle(ThisTree(), ""), ""); }

// A small tree written for one case, removed afterwards.
class PlantedTree : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "include_layout_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    // A layout that keeps every rule.
    Write("pc/pc.h",
          "#if defined(PC_TARGET_DOS)\n#include \"pc/dos/far_memory.h\"\n#else\n#include "
          "\"pc/model/far_memory.h\"\n#endif\n");
    Write("pc/dos/far_memory.h", "#include \"pc/dos/platform.h\"\n");
    Write("pc/dos/platform.h", "");
    Write("pc/model/far_memory.h", "#include \"pc/model/cost_table.h\"\n");
    Write("pc/model/cost_table.h", "");
    Write("pc/model/emulated_pc.h", "#include \"pc/glyph_art.h\"\n");
    Write("pc/glyph_art.h", "");
    Write("pc/model/vga.h", "#include \"pc/model/emulated_pc.h\"\n");
    Write("pc/model/machine.h", "#include \"pc/model/vga.h\"\n");
    Write("draw/draw.h", "#include \"pc/pc.h\"\n");
    Write("draw/draw.cpp", "#include \"draw/draw.h\"\n#include <cstdint>\n");
    Write("host/run/run.cpp", "#include \"pc/model/emulated_pc.h\"\n#include \"draw/draw.h\"\n");
    Write("CMakeLists.txt", "add_subdirectory(pc/model)  # see pc/model/CMakeLists.txt\n");
    Write("pc/model/CMakeLists.txt", "add_library(pc_model STATIC vga.cpp)\n");
    Write("tests/CMakeLists.txt", "add_executable(t ${CMAKE_SOURCE_DIR}/pc/model/vga.cpp)\n");
  }
  void TearDown() override { fs::remove_all(root_); }

  void Write(const std::string& path, const std::string& text) {
    fs::create_directories((root_ / path).parent_path());
    std::ofstream(root_ / path) << text;
  }

  fs::path root_;
};

TEST_F(PlantedTree, EachRuleHoldsBeforeAnythingIsPlanted) {
  const SourceTree tree(root_);
  EXPECT_EQ(Lines(ProgramCodeBreaches(tree)), "");
  EXPECT_EQ(Lines(HostBreaches(tree)), "");
  EXPECT_EQ(FolderCircle(tree, ""), "");
  EXPECT_EQ(Lines(BuildFilesReachingIntoTheModel(root_)), "");
}

TEST_F(PlantedTree, ADeviceHeaderBehindTheHotPathHeaderIsFoundInProgramCode) {
  Write("pc/model/far_memory.h", "#include \"pc/model/cost_table.h\"\n#include \"pc/model/machine.h\"\n");
  const std::string breaches = Lines(ProgramCodeBreaches(SourceTree(root_)));
  EXPECT_NE(breaches.find("draw/draw.cpp sees a device header: draw/draw.cpp -> draw/draw.h -> pc/pc.h -> "
                          "pc/model/far_memory.h -> pc/model/machine.h\n"),
            std::string::npos)
      << breaches;
  EXPECT_NE(breaches.find("pc/model/vga.h\n"), std::string::npos) << breaches;
}

TEST_F(PlantedTree, AFifthPlatformHeaderIsFoundInProgramCode) {
  Write("pc/model/cost_table.h", "#include \"pc/model/due_events.h\"\n");
  Write("pc/model/due_events.h", "#include \"pc/model/more.h\"\n");
  Write("pc/model/more.h", "");
  EXPECT_EQ(Lines(ProgramCodeBreaches(SourceTree(root_))),
            "draw/draw.cpp sees 5 headers under pc/: pc/model/cost_table.h pc/model/due_events.h "
            "pc/model/far_memory.h pc/model/more.h pc/pc.h\n"
            "draw/draw.h sees 5 headers under pc/: pc/model/cost_table.h pc/model/due_events.h "
            "pc/model/far_memory.h pc/model/more.h pc/pc.h\n");
}

TEST_F(PlantedTree, TheDosBranchOfThePlatformIsNotProgramCodesOnTheEmulatedPc) {
  Write("pc/dos/platform.h", "#include \"pc/model/memory.h\"\n");
  Write("pc/model/memory.h", "");
  EXPECT_EQ(Lines(ProgramCodeBreaches(SourceTree(root_))), "");
}

TEST_F(PlantedTree, ADeviceHeaderOrAThirdModelHeaderIsFoundInAHost) {
  Write("host/run/run.cpp", "#include \"pc/model/emulated_pc.h\"\n#include \"pc/model/machine.h\"\n");
  Write("tools/tool.cpp",
        "#include \"pc/model/emulated_pc.h\"\n#include \"pc/model/far_memory.h\"\n"
        "#include \"pc/model/cost_table.h\"\n");
  EXPECT_EQ(Lines(HostBreaches(SourceTree(root_))),
            "host/run/run.cpp sees a device header: host/run/run.cpp -> pc/model/machine.h\n"
            "host/run/run.cpp sees a device header: host/run/run.cpp -> pc/model/machine.h -> pc/model/vga.h\n"
            "tools/tool.cpp includes 3 headers of pc/model/\n");
}

TEST_F(PlantedTree, ABuildFileOutsideTestsNamingAFileOfTheModelIsFound) {
  Write("fuzz/CMakeLists.txt", "set_source_files_properties(\n  ${CMAKE_SOURCE_DIR}/pc/model/vga.cpp\n)\n");
  Write("cmake/model.cmake", "# pc/model/clock.cpp in a comment\nset(X pc/model/clock.cpp)\n");
  EXPECT_EQ(Lines(BuildFilesReachingIntoTheModel(root_)),
            "cmake/model.cmake:2 names pc/model/clock.cpp)\n"
            "fuzz/CMakeLists.txt:2 names pc/model/vga.cpp\n");
}

TEST_F(PlantedTree, ACircleBetweenFoldersIsFoundWithTheIncludesThatMakeIt) {
  Write("host/capture/capture.h", "#include \"host/run/run.h\"\n");
  Write("host/run/run.h", "");
  Write("host/run/run.cpp", "#include \"host/capture/capture.h\"\n");
  EXPECT_EQ(FolderCircle(SourceTree(root_), ""),
            "host/capture -> host/run -> host/capture\n"
            "  host/capture/capture.h:1 includes from host/run/\n"
            "  host/run/run.cpp:1 includes from host/capture/");
}

}  // namespace
