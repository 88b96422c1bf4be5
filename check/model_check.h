// Checking an MD2 or MDX file against an engine profile: every header
// field, block, record and GL command, read from the file's bytes, each
// problem a finding at the byte offset of the field or record at fault.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "check/profiles.h"

struct Finding {
  int64_t offset = 0;  // from the start of the file
  Severity severity = Severity::kError;
  std::string message;  // names from the file are quoted, odd bytes as \xNN
  const char* rule = "";  // a short fixed name, such as "gl-index"
};

struct CheckResult {
  const Profile* profile = nullptr;  // the profile the file was checked under
  std::vector<Finding> findings;     // by offset; at one offset, in the order found
  size_t errors = 0;                 // every error and warning found, those
  size_t warnings = 0;               // folded into a "more" finding included
};

// At most this many findings of one rule are listed; the rest are counted
// in one more finding at the offset of the first left out.
constexpr size_t kMaxFindingsPerRule = 20;

// Checks `size` bytes at `data` (the whole file) under `profile`, or, when
// it is null, under the default profile of the file's format (MDX files
// under "mdx", everything else under the default). Never reads outside
// [data, data + size); time and memory grow with `size`, not with the
// counts the header claims.
CheckResult checkModel(const unsigned char* data, size_t size, const Profile* profile = nullptr);

// `text` between double quotes, with ", \ and every byte outside printable
// ASCII written as \", \\ and \xNN.
std::string quotedBytes(const std::string& text);
