// Bytes to a standard stream as they are: a terminal shows UTF-8 itself.
#include "platform/stream_write.h"

size_t writeToStream(std::FILE* stream, std::string_view bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), stream);
}
