// Loading one frame or every frame of an MD2 or MDX file into a Model. Both
// formats go through one loader (formats/frame_loading.h); these are its
// entry points by format and by what is read.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/md2_layout.h"
#include "model/model.h"
#include "platform/status.h"

// Reads frame `frameNumber` of the MD2 file `fileName` into `model`, which
// must be fresh: the skins and skin size, the GL command list and one frame
// (its name, grid and positions, normal indices as stored). On failure a
// negative status (platform/status.h) and a reason naming the problem; the
// model is then unchanged. Statuses in the order they are tested: -3 empty
// name, -2 no regular file, -1 no file handle, -4 cannot open, -6 not
// "IDP2", -7 not version 8, -5 frame out of range, kCorruptFile for counts,
// offsets, a GL command list or values that cannot be real. Only the
// header and the byte ranges the frame needs are read; bytes past the end
// of the file read as zero.
Result readMd2Frame(const std::string& fileName, int32_t frameNumber, Model& model);

// MDX files ("IDPX", version 4) read the same way, with -8 and -9 in place
// of -6 and -7. Their frames get no name: the format stores none. Their GL
// command list is turned into the MD2 form (the word after each count
// dropped).
Result readMdxFrame(const std::string& fileName, int32_t frameNumber, Model& model);

// Every frame of the file, in file order: -5 for a file without frames,
// kCorruptFile also for frames that overlap or run past the end of the file.
Result readMd2Frames(const std::string& fileName, Model& model);
Result readMdxFrames(const std::string& fileName, Model& model);

// The same four on a file's bytes in memory (their statuses from the ident
// test on).
Result readMd2FrameBytes(const unsigned char* data, size_t size, int32_t frameNumber, Model& model);
Result readMdxFrameBytes(const unsigned char* data, size_t size, int32_t frameNumber, Model& model);
Result readMd2FramesBytes(const unsigned char* data, size_t size, Model& model);
Result readMdxFramesBytes(const unsigned char* data, size_t size, Model& model);

// Every frame as readMd2Frames reads it, and what an exact script carries
// besides: each frame's bytes on its grid (Frame::gridBytes) and, of an
// MD2 file, the st block (texCoords, whole skin pixels) and the triangle
// block as stored. The format by the name's extension, MDX for ".mdx" in
// either letter case, MD2 otherwise; by `mdx` for bytes.
Result readExactFrames(const std::string& fileName, Model& model);
Result readExactFramesBytes(const unsigned char* data, size_t size, bool mdx, Model& model);
