// Writing a compiled Model as a single-frame MD2 file, with its header
// report.
#pragma once
#include <cstdint>
#include <string>

#include "formats/md2_layout.h"
#include "model/model.h"

// The header of the single-frame file `model` makes: sections back to back
// from offset 68 in the order skins, st, triangles, frame, GL commands.
Md2Header makeMd2Header(const Model& model);

// The nineteen console lines that report a header, CR LF after each.
std::string formatHeaderReport(const Md2Header& header);

// The whole file, exactly header.ofsEnd bytes.
std::string encodeMd2(const Model& model, const Md2Header& header);

// Prints the header report, then replaces `fileName` with the file. Returns
// 0, or kCannotCreate / kWriteFailed with `reason` (if given) set; an old
// file of that name is then left as it was.
int32_t writeMd2(const std::string& fileName, const Model& model, std::string* reason = nullptr);
