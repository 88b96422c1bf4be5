// Writing a Model as an MD2 file of all its frames, with its header report.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "formats/md2_layout.h"
#include "model/model.h"
#include "platform/each_index.h"
#include "platform/status.h"

// The header of the file `model` makes: sections back to back from offset
// 68 in the order skins, st, triangles, frames, GL commands. The model's
// tables must fit the file (the compiler's limits, model/model.h): no count
// here is checked.
Md2Header makeMd2Header(const Model& model);

// The nineteen console lines that report a header, CR LF after each.
std::string formatHeaderReport(const Md2Header& header);

// Success when `model` fits an MD2 file; otherwise kWriteFailed with what
// does not: a table larger than the file's 16-bit counts hold, frames of
// different vertex counts, or a file larger than its 32-bit offsets reach.
Result checkMd2Size(const Model& model);

// The whole file, exactly header.ofsEnd bytes, for the `header` of a model
// checkMd2Size accepts.
// Texture coordinates are rounded to whole skin pixels, those out of the
// st field's range held at its ends, which adds one line to `warnings` (if
// given) saying how many were; each frame's record is encoded by
// encodeFrameRecord (formats/frame_record.h) on its box (boundsMin,
// extent), which therefore must be set (the compiler and the readers set
// it; see setBounds). With `spread`, the frames' records are encoded
// through it (on several threads, say), each into its own place.
std::string encodeMd2(const Model& model, const Md2Header& header, std::vector<std::string>* warnings = nullptr,
                      const EachIndex& spread = {});

// Replaces `fileName` with the file of `model`, `warnings` as encodeMd2's.
// Fails with the failure of checkMd2Size, or kCannotCreate / kWriteFailed
// and the reason; an old file of that name is then left as it was.
// Nothing is printed: the caller prints the header report
// (formatHeaderReport of makeMd2Header) and the warnings.
Result writeMd2(const std::string& fileName, const Model& model, std::vector<std::string>* warnings = nullptr);
