// Checking and summarising model files from the command line.
#include "app/check_command.h"

#include <string>

#include "check/check_report.h"
#include "check/model_check.h"
#include "check/model_file.h"
#include "check/model_info.h"
#include "platform/status.h"
#include "platform/console.h"

namespace {

// Reads `name` whole; on failure reports it on standard error (and, for
// tools, as a JSON object with its "error") and returns false.
bool readInput(const std::string& name, bool json, ModelBytes& bytes) {
  std::string reason;
  if (readModelBytes(name, bytes, reason) == kOk) return true;
  printDiagnostic(name + ": " + reason);
  if (json) {
    std::string line = "{\"file\":" + jsonString(name) + ",\"error\":" + jsonString(reason) + "}";
    appendLine(line, "");
    consoleWrite(line);
  }
  return false;
}

// Reads each input in turn and hands its bytes to `handle`, which returns
// false for a file that fails the run; a file that cannot be read fails it
// too. Returns the exit status.
template <typename Handle>
int eachInput(const Options& options, Handle handle) {
  bool failed = false;
  ModelBytes bytes;
  for (const std::string& name : options.inputs) {
    if (!readInput(name, options.json, bytes) || !handle(name, bytes)) failed = true;
  }
  return failed ? 1 : 0;
}

}  // namespace

int runCheck(const Options& options) {
  const Profile* profile = nullptr;
  if (!options.profileName.empty()) {
    profile = findProfile(options.profileName);
    if (!profile) {
      printDiagnostic("unknown profile \"" + options.profileName + "\"; the profiles are " +
                      std::string(profileNames()));
      return 2;
    }
  }
  return eachInput(options, [&](const std::string& name, const ModelBytes& bytes) {
    const CheckResult result = checkModel(bytes.data.get(), bytes.size, profile);
    consoleWrite(options.json ? checkJson(name, result) : checkText(name, result));
    return result.errors == 0 && !(options.werror && result.warnings > 0);
  });
}

int runInfo(const Options& options) {
  return eachInput(options, [&](const std::string& name, const ModelBytes& bytes) {
    const ModelInfo info = describeModel(bytes.data.get(), bytes.size);
    consoleWrite(options.json ? infoJson(name, info) : infoText(name, info));
    return info.known;
  });
}
