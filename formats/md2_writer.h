// Writing a Model as an MD2 file of all its frames, with its header report.
#pragma once
#include <cstdint>
#include <string>

#include "formats/md2_layout.h"
#include "model/model.h"

// The header of the file `model` makes: sections back to back from offset
// 68 in the order skins, st, triangles, frames, GL commands. The model's
// tables must fit the file (the compiler's limits, model/model.h): no count
// here is checked.
Md2Header makeMd2Header(const Model& model);

// The nineteen console lines that report a header, CR LF after each.
std::string formatHeaderReport(const Md2Header& header);

// "" when `model` fits an MD2 file, otherwise what does not: a table
// larger than the file's 16-bit counts hold, frames of different vertex
// counts, or a file larger than its 32-bit offsets reach.
std::string md2SizeProblem(const Model& model);

// The whole file, exactly header.ofsEnd bytes, for the `header` of a model
// md2SizeProblem accepts.
// Texture coordinates are rounded to whole skin pixels; each frame's
// positions are packed in 256 steps across its box (boundsMin, extent),
// which therefore must be set (the compiler and the readers set it; see
// setBounds).
std::string encodeMd2(const Model& model, const Md2Header& header);

// Replaces `fileName` with the file of `model`. Returns 0, or kCannotCreate
// / kWriteFailed with `reason` (if given) set (also for a model
// md2SizeProblem refuses); an old file of that name is then left as it
// was. Nothing is printed: the caller prints the header report
// (formatHeaderReport of makeMd2Header) when it wants one.
int32_t writeMd2(const std::string& fileName, const Model& model, std::string* reason = nullptr);
