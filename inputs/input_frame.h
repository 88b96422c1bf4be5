// One frame of any input a command reads, by the input's extension: a
// model's frame that FRAME selects, or the compiled script.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "compiler/script_lines.h"
#include "model/model.h"
#include "platform/status.h"

// True when inputs of `name`'s extension (in any letter case) can be read:
// MD2 and MDX models, TXT scripts.
bool readsInput(const std::string& name);

// Reads into `model` (fresh) one frame of the input `name`: of an MD2 or MDX
// model the frame `frameText` selects (formats/frame_selection; without
// reading more than that frame when it is given by number), of a script the
// one frame it compiles to, `frameText` unused. A script error fails with
// kScriptError and no reason, its one line handed to `scriptError` in
// pieces; every other failure has its reason. An extension readsInput does
// not take fails with kCannotOpen, "format unsupported". `frameNumber`, if
// given, receives the number of the frame read (0 for a script);
// `warnings`, if given, what the compile of an exact script warns about.
Result readInputFrame(const std::string& name, const std::optional<std::string>& frameText, Model& model,
                      const PieceWriter& scriptError, int64_t* frameNumber = nullptr,
                      std::vector<std::string>* warnings = nullptr);
