// Whole inputs through platform/files.
#include "exchange/input_bytes.h"

#include <cstdio>

#include "platform/files.h"
#include "platform/process.h"

namespace {

// Reads `name` whole into the room `place(length)` gives for its length.
template <typename Place>
Result readWhole(const std::string& name, Place&& place) {
  std::FILE* file = nullptr;
  std::string reason;
  const int32_t opened = openInputFile(name, file, &reason);
  if (opened != kOk) return failure(opened, reason.empty() ? statusMessage(opened) : reason);
  const int64_t length = openFileLength(file);
  Result result = success();
  if (length < 0) {
    result = failure(kCannotOpen, "cannot read its length");
  } else if (static_cast<uint64_t>(length) > kMaxInputBytes) {
    result = failure(kCorruptFile, std::to_string(length) + " bytes, more than the " +
                                       std::to_string(kMaxInputBytes >> 20) + " MiB read");
  } else {
    unsigned char* room = place(static_cast<size_t>(length));
    std::string readReason;
    if (length > 0 && !readFileAt(file, 0, static_cast<size_t>(length), room, &readReason)) {
      result = failure(kCannotOpen, readReason.empty() ? "read error" : readReason);
    }
  }
  std::fclose(file);
  return result;
}

}  // namespace

Result readInputBytes(const std::string& name, std::vector<unsigned char>& out) {
  return readWhole(name, [&](size_t length) {
    out.resize(length);
    return out.data();
  });
}

Result readInputBlock(const std::string& name, std::unique_ptr<unsigned char[]>& out, size_t& size) {
  return readWhole(name, [&](size_t length) {
    // The block, then the parse's copy of the file's buffers and its
    // objects, in pages readied at once.
    readyHeap(2 * length + (size_t{256} << 10));
    out.reset(new unsigned char[length > 0 ? length : 1]);
    size = length;
    return out.get();
  });
}
