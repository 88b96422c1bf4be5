// Reading a model file whole, up to a cap.
#include "check/model_file.h"

#include "platform/status.h"
#include "platform/files.h"

Result readWholeFile(const std::string& name, ModelBytes& bytes, FileIdentity* identity) {
  Result read = readWholeFile(name, bytes.text, kMaxModelFileBytes, identity);
  if (read.status == kCorruptFile) read.reason += ", more than any model holds";
  return read;
}
