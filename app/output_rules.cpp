// The rules an output name must meet before anything is written.
#include "app/output_rules.h"

#include <filesystem>
#include <system_error>

#include "app/run.h"
#include "platform/files.h"
#include "platform/text.h"

bool pathExists(const std::string& name) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(name, error));
}

namespace {

// A name as a message shows it: at most its first 200 bytes.
std::string shownName(const std::string& name) {
  constexpr size_t kShown = 200;
  if (name.size() <= kShown) return "\"" + name + "\"";
  return "\"" + name.substr(0, kShown) + "...\" (a name of " + std::to_string(name.size()) + " bytes)";
}

}  // namespace

std::string tooLongNameProblem(const std::string& name, uint64_t length) {
  return "cannot write " + name.substr(0, 64) + "... (a name of " + std::to_string(length) +
         " bytes): File name too long";
}

std::string scriptOutputProblem(const std::string& scriptName, const Model& model, bool anywhere) {
  const std::string outputName = model.outputName.value_or("");
  if (model.outputNameLength > 0) return tooLongNameProblem(outputName, model.outputNameLength);
  // A name longer than any path is refused by the write, by its start.
  constexpr size_t kLongestPath = 4096;
  const char* problem = nullptr;
  if (anywhere || outputName.size() >= kLongestPath) {
    return "";
  } else if (isAbsoluteName(outputName)) {
    problem = " is an absolute name";
  } else if (!staysInCurrentFolder(outputName)) {
    problem = " climbs out of the current folder";
  } else if (outputName.size() < 4 || upperAscii(outputName.substr(outputName.size() - 4)) != ".MD2") {
    problem = " does not end in .md2";
  }
  if (!problem) return "";
  return scriptName + ": MetaOutput " + shownName(outputName) + problem +
         "; name the output with -o FILE, or write where the script says with --output-anywhere";
}

bool outputsMayReplace(const std::vector<std::string>& names, const std::vector<std::string>& inputs, bool force,
                       std::string& problem) {
  size_t existing = 0;
  const std::string* first = nullptr;
  for (const std::string& name : names) {
    // A name that is not there is none of the inputs and holds nothing
    // that could be lost: one look at it, and the rule of its length.
    if (!pathExists(name)) {
      if (!outputMayReplace(name, {}, 1, true, problem)) return false;
      continue;
    }
    if (!outputMayReplace(name, inputs, 1, force, problem)) return false;
    if (!fileExists(name)) {
      problem = "cannot write " + name + ": it is not a regular file";
      return false;
    }
    ++existing;
    if (!first) first = &name;
  }
  if (force || existing == 0) return true;
  if (names.size() == 1) {
    problem = "the file to write already exists (" + *first +
              "), and would be replaced; write it into another folder with -o FOLDER, or replace it with --force";
    return false;
  }
  problem = std::to_string(existing) + " of the " + std::to_string(names.size()) + " files to write already " +
            (existing == 1 ? "exists (" : "exist (the first ") + *first +
            "), and would be replaced; write them into another folder with -o FOLDER, or replace them with --force";
  return false;
}
