// Reading a model file whole for the checker and the file summary.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/files.h"
#include "platform/status.h"

// The largest file read: many times any model an engine loads (1024
// frames of 2048 vertices take 8.4 MB), small enough to hold in memory.
constexpr size_t kMaxModelFileBytes = size_t{64} << 20;

// A file's bytes.
struct ModelBytes {
  std::string text;
  const unsigned char* data() const { return reinterpret_cast<const unsigned char*>(text.data()); }
  size_t size() const { return text.size(); }
};

// Reads the input file `name` whole into `bytes`, opened as every reader
// opens its input. Fails with the statuses of openInputFile, kCannotOpen
// for a read error, kCorruptFile for a file larger than kMaxModelFileBytes;
// `bytes` is then empty. `identity`, when given, receives the file as it
// was opened.
Result readWholeFile(const std::string& name, ModelBytes& bytes, FileIdentity* identity = nullptr);
