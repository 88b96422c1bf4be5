// The animated-model commands: frames out as scripts, scripts in as one
// animated model, one frame replaced in place.
#include "app/animation_command.h"

#include <filesystem>
#include <vector>

#include "formats/md2_reader.h"
#include "formats/mdx_reader.h"
#include "model/model.h"
#include "model/status.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/text.h"
#include "scriptout/script_writer.h"

namespace {

using FrameReader = int32_t (*)(const std::string& name, int32_t frame, Model& model, std::string* reason);

bool isSafeNameByte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

std::string extensionOfName(const std::string& name) {
  const size_t dot = name.rfind('.');
  return upperAscii(dot == std::string::npos ? name : name.substr(dot + 1));
}

int fail(const std::string& message) {
  printDiagnostic(message);
  return 1;
}

}  // namespace

std::string frameScriptName(size_t index, size_t frameCount, const std::optional<std::string>& frameName) {
  size_t width = 1;
  for (size_t largest = frameCount > 0 ? frameCount - 1 : 0; largest >= 10; largest /= 10) ++width;
  if (width < 3) width = 3;
  std::string number = std::to_string(index);
  std::string name(number.size() < width ? width - number.size() : 0, '0');
  name += number;
  if (frameName && !frameName->empty()) {
    name += '_';
    for (char c : *frameName) name += isSafeNameByte(c) ? c : '_';
  }
  return name + ".txt";
}

int runAllFrames(const std::string& modelName, const std::string& directory) {
  const std::string extension = extensionOfName(modelName);
  FrameReader read = nullptr;
  if (extension == "MD2") read = readMd2Frame;
  if (extension == "MDX") read = readMdxFrame;
  if (!read) return fail(modelName + ": --all-frames reads MD2 and MDX models only");
  std::error_code error;
  if (!directory.empty() && !std::filesystem::is_directory(directory, error)) {
    return fail(directory + ": not a directory");
  }

  // Every frame is read once before anything is written, so a damaged
  // frame anywhere leaves every file as it was.
  int32_t frameCount = 0;
  for (;; ++frameCount) {
    Model frame;
    std::string reason;
    const int32_t status = read(modelName, frameCount, frame, &reason);
    if (status == kFrameOutOfRange && frameCount > 0) break;
    if (status != kOk) {
      const std::string where = status == kFrameOutOfRange || frameCount == 0
                                    ? modelName
                                    : modelName + ": frame " + std::to_string(frameCount);
      return fail(where + ": " + (reason.empty() ? statusMessage(status) : reason));
    }
  }

  const std::string prefix = directory.empty() ? "" : (directory.back() == '/' ? directory : directory + "/");
  for (int32_t i = 0; i < frameCount; ++i) {
    Model frame;
    std::string reason;
    const int32_t status = read(modelName, i, frame, &reason);
    if (status != kOk) {
      return fail(modelName + ": frame " + std::to_string(i) + ": " +
                  (reason.empty() ? statusMessage(status) : reason));
    }
    const std::string fileName =
        prefix + frameScriptName(static_cast<size_t>(i), static_cast<size_t>(frameCount), frame.frameName);
    std::vector<std::string> warnings;
    const std::string text = scriptText(frame, &warnings);
    for (const std::string& warning : warnings) printDiagnostic(fileName + ": " + warning);
    if (writeFileAtomically(fileName, text, &reason) != kOk) {
      return fail("cannot write " + fileName + ": " + reason + " (" + std::to_string(i) + " of " +
                  std::to_string(frameCount) + " scripts written)");
    }
  }
  printDiagnostic(std::to_string(frameCount) + (frameCount == 1 ? " script" : " scripts") + " written" +
                  (directory.empty() ? "" : " to " + directory));
  return 0;
}
