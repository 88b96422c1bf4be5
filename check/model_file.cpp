// Reading a model file whole, up to a cap.
#include "check/model_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "model/status.h"
#include "platform/files.h"

int32_t readModelBytes(const std::string& name, std::vector<unsigned char>& bytes, std::string& reason) {
  bytes.clear();
  std::FILE* file = nullptr;
  const int32_t status = openInputFile(name, file, &reason);
  if (status != kOk) return status;
  // Chunks until the end, one byte past the cap at most.
  constexpr size_t kChunk = 1 << 16;
  size_t got = 0;
  do {
    bytes.resize(got + kChunk);
    got += std::fread(bytes.data() + got, 1, kChunk, file);
  } while (got == bytes.size() && got <= kMaxModelFileBytes);
  const bool failed = std::ferror(file) != 0;
  const int error = errno;
  std::fclose(file);
  bytes.resize(got);
  if (failed) {
    reason = std::string("read error: ") + std::strerror(error);
    return kCannotOpen;
  }
  if (got > kMaxModelFileBytes) {
    bytes.clear();
    reason = "file is larger than " + std::to_string(kMaxModelFileBytes >> 20) + " MiB, more than any model holds";
    return kCorruptFile;
  }
  return kOk;
}
