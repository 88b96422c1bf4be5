// Writing a loaded frame as a model script.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/model.h"
#include "platform/status.h"

// The script of frame `frame` of `model`, CR LF after every line: a
// comment header, the frame name, skin size and skin files, and sub-model
// "main" holding the GL command list as glMethod blocks of vertex lines
// (x y z in model units, u v in skin pixels). A frame the model lacks is
// written as one without name or vertices. A frame or skin name that would not read back as one
// word, or that the compiler refuses, is written as its line commented out;
// such things, and anything else that keeps the script from compiling back,
// add one line each to `warnings` (if given).
std::string scriptText(const Model& model, std::vector<std::string>* warnings = nullptr, size_t frame = 0);

// Replaces `fileName` with the script of frame 0 of `model`; nothing is
// printed. Fails with kCannotCreate or kWriteFailed and the reason; an old
// file of that name is then left as it was. `warnings` as above.
Result writeScript(const std::string& fileName, const Model& model, std::vector<std::string>* warnings = nullptr);
