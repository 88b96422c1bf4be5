// The readers by extension. A new input format is one row of kInputFormats.
#include "inputs/input_frame.h"

#include "compiler/interpreter.h"
#include "formats/frame_selection.h"
#include "formats/readers.h"
#include "platform/text.h"

namespace {

using FrameReader = Result (*)(const std::string& name, int32_t frame, Model& model);
using AllFramesReader = Result (*)(const std::string& name, Model& model);

// A model's frame: by number, that frame alone; by name (or a number
// beyond 32 bits, which no frame has), every frame, then the one chosen.
Result readModelFrame(FrameReader readFrame, AllFramesReader readAllFrames, const std::string& name,
                      const std::optional<std::string>& frameText, Model& model, int64_t& frameNumber) {
  // No frame text means frame 0. Text that frameNumberOf cannot turn into a number leaves this
  // empty and leads to the reading of every frame below.
  const std::optional<int32_t> number = frameText ? frameNumberOf(*frameText) : 0;
  if (number) {
    // Set before the read, so the caller gets the number asked for even when the reader refuses
    // it.
    frameNumber = *number;
    return readFrame(name, *number, model);
  }
  // Reads into a local model, so a failed read or an unknown frame name returns with the caller's
  // model unchanged.
  Model all;
  Result read = readAllFrames(name, all);
  if (!read) return read;
  size_t index = 0;
  Result chosen = selectFrame(all, frameText, index);
  if (!chosen) return chosen;
  frameNumber = static_cast<int64_t>(index);
  // The chosen frame is moved out before clear destroys the list, then put back as the only one.
  // What the frames share stays in `all` and goes to the caller with it, so the result has one
  // frame, at index 0, while frameNumber keeps its place in the file.
  Frame frame = std::move(all.frames[index]);
  all.frames.clear();
  all.frames.push_back(std::move(frame));
  model = std::move(all);
  return success();
}

// The unnamed parameters are there only to fit the signature in InputFormat; script errors and
// warnings are not used for this format.
Result readMd2Input(const std::string& name, const std::optional<std::string>& frameText, Model& model,
                    const PieceWriter&, int64_t& frameNumber, std::vector<std::string>*) {
  return readModelFrame(readMd2Frame, readMd2Frames, name, frameText, model, frameNumber);
}

Result readMdxInput(const std::string& name, const std::optional<std::string>& frameText, Model& model,
                    const PieceWriter&, int64_t& frameNumber, std::vector<std::string>*) {
  return readModelFrame(readMdxFrame, readMdxFrames, name, frameText, model, frameNumber);
}

// The frame text is ignored and the frame number left alone, so a script reports the 0 that
// readInputFrame starts with.
Result readScriptInput(const std::string& name, const std::optional<std::string>&, Model& model,
                       const PieceWriter& scriptError, int64_t&, std::vector<std::string>* warnings) {
  return compileScript(name, model, scriptError, warnings);
}

// One row of the table: readers share a signature so that readInputFrame can call any of them
// without knowing the format.
struct InputFormat {
  const char* extension;  // upper case
  Result (*read)(const std::string& name, const std::optional<std::string>& frameText, Model& model,
                 const PieceWriter& scriptError, int64_t& frameNumber, std::vector<std::string>* warnings);
};

const InputFormat kInputFormats[] = {
    {"MD2", readMd2Input},
    {"MDX", readMdxInput},
    {"TXT", readScriptInput},
};

// Returns a pointer into the constant table, valid for the whole run, or null for an extension it
// does not list. The comparison is exact, so it relies on extensionOf giving upper case.
const InputFormat* formatOf(const std::string& name) {
  const std::string extension = extensionOf(name);
  for (const InputFormat& format : kInputFormats) {
    if (extension == format.extension) return &format;
  }
  return nullptr;
}

}  // namespace

bool readsInput(const std::string& name) { return formatOf(name) != nullptr; }

Result readInputFrame(const std::string& name, const std::optional<std::string>& frameText, Model& model,
                      const PieceWriter& scriptError, int64_t* frameNumber, std::vector<std::string>* warnings) {
  const InputFormat* format = formatOf(name);
  if (!format) return failure(kCannotOpen, "format unsupported");
  // Starts at 0 because not every reader sets it.
  int64_t number = 0;
  Result read = format->read(name, frameText, model, scriptError, number, warnings);
  // Copied whether or not the read succeeded, but not for an unsupported format, which returned
  // above. A null pointer means the caller does not want the number.
  if (frameNumber) *frameNumber = number;
  return read;
}
