// Checking and summarising model files from the command line.
#include "app/check_command.h"

#include <string>
#include <vector>

#include "app/workers.h"
#include "check/check_report.h"
#include "check/model_check.h"
#include "check/model_file.h"
#include "check/model_header.h"
#include "check/model_info.h"
#include "platform/console.h"
#include "platform/status.h"
#include "platform/text_to_number.h"

namespace {

// What one input gives: its lines for standard output and standard error
// in the order they are printed, and whether it passed.
struct InputReport {
  struct Line {
    bool diagnostic;  // standard error
    std::string text;
  };
  std::vector<Line> lines;
  bool passed = true;
  void write(std::string text) { lines.push_back({false, std::move(text)}); }
  void diagnose(std::string text) { lines.push_back({true, std::move(text)}); }
};

// Reads `name` whole; on failure reports it (and, for tools, as a JSON
// object with its "error") and returns false.
bool readInput(const std::string& name, bool json, ModelBytes& bytes, InputReport& report) {
  const Result read = readWholeFile(name, bytes);
  if (read) return true;
  report.diagnose(name + ": " + read.message());
  if (json) report.write("{" + jsonName("file", name) + ",\"error\":" + jsonString(read.message()) + "}" + reportLineEnd());
  return false;
}

// Reads each input and hands its bytes to `handle`, which reports on it
// and returns false for a file that fails the run; a file that cannot be
// read fails it too. The files are read and handled on the worker threads,
// their reports printed in input order. Returns the exit status.
template <typename Handle>
int eachInput(const Options& options, Handle handle) {
  unsigned threads = 1;
  if (!workerCount(options, threads)) return 2;
  bool failed = false;
  runInOrder<InputReport>(
      options.inputs.size(), threads,
      [&](size_t i) {
        InputReport report;
        ModelBytes bytes;
        const std::string& name = options.inputs[i];
        report.passed = readInput(name, options.json, bytes, report) && handle(name, bytes, report);
        return report;
      },
      [&](size_t, InputReport& report) {
        for (const InputReport::Line& line : report.lines) {
          if (line.diagnostic) {
            printDiagnostic(line.text);
          } else {
            consoleWrite(line.text);
          }
        }
        if (!report.passed) failed = true;
        return true;
      });
  return failed ? 1 : 0;
}

// The profiles a run checks against: the one named, every one for "all",
// none (each file's default) when no name is given. False, after saying
// so, for an unknown name.
bool chosenProfiles(const std::string& name, std::vector<const Profile*>& profiles) {
  if (name.empty()) {
    profiles = {nullptr};
  } else if (name == "all") {
    for (const Profile* p = profilesBegin(); p != profilesEnd(); ++p) profiles.push_back(p);
  } else if (const Profile* p = findProfile(name)) {
    profiles = {p};
  } else {
    printDiagnostic("unknown profile \"" + name + "\"; the profiles are " + std::string(profileNames()) + ", or all");
    return false;
  }
  return true;
}

// --ignore and --max-findings as check options; false, after saying so,
// for an unknown rule or a count that is not a whole number.
bool chosenOptions(const Options& options, CheckOptions& check) {
  for (const std::string& rule : options.ignoredRules) {
    if (!isRuleName(rule)) {
      printDiagnostic("--ignore: unknown rule \"" + rule + "\"; the rules are " + std::string(ruleNames()));
      return false;
    }
  }
  check.ignoredRules = options.ignoredRules;
  if (!options.maxFindingsText.empty()) {
    const std::string& text = options.maxFindingsText;
    const bool digits = text.find_first_not_of("0123456789") == std::string::npos && text.size() <= 9;
    if (!digits) {
      printDiagnostic("--max-findings: \"" + text + "\" is not a whole number from 0 on");
      return false;
    }
    check.maxFindingsPerRule = static_cast<size_t>(std::stoul(text));
  }
  return true;
}

}  // namespace

int runCheck(const Options& options) {
  std::vector<const Profile*> profiles;
  CheckOptions check;
  if (!chosenProfiles(options.profileName, profiles) || !chosenOptions(options, check)) return 2;
  const bool every = profiles.size() > 1;
  return eachInput(options, [&](const std::string& name, const ModelBytes& bytes, InputReport& report) {
    bool passed = true;
    ModelHeader header;
    readModelHeader(bytes.data(), bytes.size(), header);
    for (const Profile* profile : profiles) {
      const CheckResult result = checkModel(bytes.data(), bytes.size(), profile, check);
      report.write(options.json ? checkJson(name, result) : checkText(name, result, every));
      // Over every profile, a model fails by those of its own format: an
      // engine of the other format refuses every file.
      const bool counts = !every || header.size == 0 || profile->format == header.format;
      if (counts && (result.errors > 0 || (options.werror && result.warnings > 0))) passed = false;
    }
    return passed;
  });
}

int runInfo(const Options& options) {
  return eachInput(options, [&](const std::string& name, const ModelBytes& bytes, InputReport& report) {
    const ModelInfo info = describeModel(bytes.data(), bytes.size());
    report.write(options.json ? infoJson(name, info) : infoText(name, info));
    return info.known;
  });
}
