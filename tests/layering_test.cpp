// The layering docs/design.md draws, kept: every #include of every folder's
// sources is checked against its table of who includes whom.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Reads the layering rules out of the design document and holds the project's #include lines
// against them. readLayering turns the tables into a Layering, sourceFolders finds the folders to
// look at, and checkFile compares each file's includes with the rules. Faults are gathered in one
// list across all folders, so a single run shows every one found. Because the document is parsed
// as text, its section heading, column titles and backticks are part of the input format.
const fs::path kSource = MD2SCRIPT_SOURCE_DIR;

// The backticked names of a table cell: "`model/`, `platform/`".
std::vector<std::string> quotedNames(const std::string& cell) {
  std::vector<std::string> names;
  for (size_t open = cell.find('`'); open != std::string::npos; open = cell.find('`', open)) {
    const size_t close = cell.find('`', open + 1);
    if (close == std::string::npos) break;
    names.push_back(cell.substr(open + 1, close - open - 1));
    // Resuming past the closing backtick keeps it from being taken as the next opening one; a
    // backtick without a partner ends the search.
    open = close + 1;
  }
  return names;
}

// The cells of a table row "| a | b |".
std::vector<std::string> cells(const std::string& line) {
  std::vector<std::string> out;
  // Dropping the leading bar avoids an empty first cell: "| a | b |" gives " a " and " b ", blanks
  // kept. The line must not be empty, which the caller ensures by testing for the bar.
  std::stringstream in(line.substr(1));
  for (std::string cell; std::getline(in, cell, '|');) out.push_back(cell);
  return out;
}

// Folder names are stored without their slash ("model"), while the keys of onlyIn are header paths
// as an #include writes them.
struct Layering {
  std::map<std::string, std::set<std::string>> includes;  // folder -> folders it may include
  std::set<std::string> includesAll;                      // folders that may include any
  std::set<std::string> includeSystem;                    // folders that may include the system's headers
  std::map<std::string, std::set<std::string>> onlyIn;    // header -> folders that alone may include it
};

// Reads the two tables under "Who includes whom" in docs/design.md.
Layering readLayering() {
  std::ifstream design(kSource / "docs/design.md");
  Layering layering;
  bool inSection = false;
  std::string table;
  for (std::string line; std::getline(design, line);) {
    // Any heading line decides this anew, so a subheading without the phrase also ends the
    // section.
    if (line.rfind("#", 0) == 0) inSection = line.find("Who includes whom") != std::string::npos;
    if (!inSection || line.rfind("|", 0) != 0) continue;
    const std::vector<std::string> row = cells(line);
    if (row.size() < 2) continue;
    if (row[0].find("folder") != std::string::npos || row[0].find("header") != std::string::npos) {
      // The title row's first cell is kept to tell which of the two tables the following rows
      // belong to.
      table = row[0];
      continue;
    }
    const std::vector<std::string> left = quotedNames(row[0]);
    // This also passes over the |---|---| row, which holds no backticked names.
    if (left.empty()) continue;
    std::set<std::string> right;
    for (std::string name : quotedNames(row[1])) right.insert(name.substr(0, name.find('/')));
    for (const std::string& name : left) {
      if (table.find("header") != std::string::npos) {
        layering.onlyIn[name] = right;
        continue;
      }
      const std::string folder = name.substr(0, name.find('/'));
      // The entry is made even for a folder that may include every other one, since the test takes
      // a folder without an entry as undocumented.
      layering.includes[folder] = right;
      if (row[1].find("every folder") != std::string::npos) layering.includesAll.insert(folder);
      if (row[1].find("the system") != std::string::npos) layering.includeSystem.insert(folder);
    }
  }
  return layering;
}

// Headers of the operating system, which only the folders whose row says
// "the system" include.
bool isSystemHeader(std::string header) {
  // Lower case lets <Windows.h> match its entry; the unsigned char parameter keeps tolower defined
  // for bytes above 127.
  std::transform(header.begin(), header.end(), header.begin(), [](unsigned char c) { return std::tolower(c); });
  static const std::set<std::string> kSystem = {
      "unistd.h", "fcntl.h", "windows.h", "signal.h", "csignal", "dlfcn.h", "io.h", "termios.h", "poll.h",
      "pthread.h", "dirent.h", "shellapi.h", "direct.h", "share.h", "winbase.h", "fileapi.h", "errno.h"};
  return kSystem.count(header) > 0 || header.rfind("sys/", 0) == 0;
}

bool isSource(const fs::path& path) { return path.extension() == ".cpp" || path.extension() == ".h"; }

// The top-level folders that hold sources (build folders left out).
std::vector<std::string> sourceFolders() {
  std::vector<std::string> folders;
  for (const fs::directory_entry& entry : fs::directory_iterator(kSource)) {
    const std::string name = entry.path().filename().string();
    // A CMakeCache.txt marks a build folder, whatever its name.
    if (!entry.is_directory() || name[0] == '.' || fs::exists(entry.path() / "CMakeCache.txt")) continue;
    for (const fs::directory_entry& file : fs::directory_iterator(entry.path())) {
      if (file.is_regular_file() && isSource(file.path())) {
        folders.push_back(name);
        break;
      }
    }
  }
  // Directory iteration has no fixed order; sorting keeps the fault list steady between runs.
  std::sort(folders.begin(), folders.end());
  return folders;
}

// Every include of one source file that the layering does not allow.
void checkFile(const fs::path& path, const std::string& folder, const Layering& layering,
               std::vector<std::string>& faults) {
  std::ifstream in(path);
  const std::string where = folder + "/" + path.filename().string();
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    const size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line.compare(at, 8, "#include") != 0) continue;
    const size_t open = line.find_first_of("\"<", at + 8);
    if (open == std::string::npos) continue;
    const size_t close = line.find(line[open] == '"' ? '"' : '>', open + 1);
    const std::string header = line.substr(open + 1, close - open - 1);
    const std::string place = where + ":" + std::to_string(number) + ": ";
    // Includes in angle brackets are tested only against the system header list, never against the
    // folder table.
    if (line[open] == '<') {
      if (!layering.includeSystem.count(folder) && isSystemHeader(header)) faults.push_back(place + "system header <" + header + ">");
      continue;
    }
    const size_t slash = header.find('/');
    if (slash == std::string::npos) continue;
    const std::string target = header.substr(0, slash);
    const auto only = layering.onlyIn.find(header);
    // Tested before the includesAll exemption below, so a restricted header stays restricted even
    // for folders that may include everything.
    if (only != layering.onlyIn.end() && target != folder && !only->second.count(folder)) {
      faults.push_back(place + header + ", which only " + *only->second.begin() + "/ includes");
    }
    if (target == folder || layering.includesAll.count(folder)) continue;
    // at() throws for an unknown folder, so callers must pass only folders that have an entry.
    if (!layering.includes.at(folder).count(target)) faults.push_back(place + header + " (" + target + "/)");
  }
}

TEST(Layering, IncludesFollowTheDesign) {
  const Layering layering = readLayering();
  // Stops with one clear message when the tables were not found, instead of reporting each folder
  // as undocumented.
  ASSERT_FALSE(layering.includes.empty()) << "no table of who includes whom in docs/design.md";
  std::vector<std::string> faults;
  for (const std::string& folder : sourceFolders()) {
    if (!layering.includes.count(folder)) {
      faults.push_back(folder + "/ is not in the layering of docs/design.md");
      // Skipping the folder here is what keeps at() in checkFile from throwing.
      continue;
    }
    for (const fs::directory_entry& file : fs::directory_iterator(kSource / folder)) {
      const std::string name = file.path().filename().string();
      // Tests reach across layers to build their fixtures.
      if (!isSource(file.path()) || name.find("_test.") != std::string::npos) continue;
      checkFile(file.path(), folder, layering, faults);
    }
  }
  std::string all;
  for (const std::string& fault : faults) all += fault + "\n";
  EXPECT_TRUE(faults.empty()) << "includes the layering of docs/design.md does not allow:\n" << all;
}

}  // namespace
