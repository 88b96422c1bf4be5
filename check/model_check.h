// Checking an MD2 or MDX file against an engine profile: every header
// field, block, record and GL command, read from the file's bytes, each
// problem a finding at the byte offset of the field or record at fault,
// saying what the engine does with it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check/profiles.h"

struct Finding {
  int64_t offset = 0;  // from the start of the file
  Severity severity = Severity::kError;
  Effect effect = Effect::kCrashes;  // what the engine does; severityOf(effect) == severity
  std::string message;    // names from the file are quoted, odd bytes as \xNN
  const char* rule = "";  // a short fixed name, such as "gl-index"
};

struct CheckResult {
  const Profile* profile = nullptr;  // the profile the file was checked under
  std::vector<Finding> findings;     // by offset; at one offset, in the order found
  size_t errors = 0;                 // every error and warning found, those
  size_t warnings = 0;               // folded into a "more" finding included
};

// What the engine does with the file as a whole: it refuses it (or stops)
// when any finding says so, as it refuses before it draws; otherwise it
// crashes when any finding says so; otherwise it loads it, and draws
// something other than the file means when any finding says so.
enum class Verdict { kLoads, kMisdraws, kCrashes, kRefuses };
Verdict verdictOf(const CheckResult& result);
// "loads", "misdraws", "crashes", "refuses".
const char* verdictName(Verdict verdict);

// By default at most this many findings of one rule are listed; the rest
// are counted in one more finding at the offset of the first left out.
constexpr size_t kMaxFindingsPerRule = 20;

struct CheckOptions {
  std::vector<std::string> ignoredRules;  // findings of these are neither listed nor counted
  size_t maxFindingsPerRule = kMaxFindingsPerRule;  // 0: every finding listed
};

// Checks `size` bytes at `data` (the whole file) under `profile`, or, when
// it is null, under the default profile of the file's format (MDX files
// under "mdx", everything else under the default). Never reads outside
// [data, data + size); time and memory grow with `size`, not with the
// counts the header claims.
CheckResult checkModel(const unsigned char* data, size_t size, const Profile* profile = nullptr,
                       const CheckOptions& options = {});

// Every rule a finding may carry, in a fixed order, separated by ", ".
std::string_view ruleNames();
bool isRuleName(std::string_view name);

// `text` between double quotes, with ", \ and every byte outside printable
// ASCII written as \", \\ and \xNN.
std::string quotedBytes(const std::string& text);
