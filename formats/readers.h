// Loading one frame or every frame of an MD2 or MDX file into a Model. Both
// formats go through one loader (formats/frame_loading.h); these are its
// entry points by format and by what is read.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/md2_layout.h"
#include "model/model.h"

// Reads frame `frameNumber` of the MD2 file `fileName` into `model`, which
// must be fresh: the skins and skin size, the GL command list and one frame
// (its name, grid and positions; normal bytes are not kept). Returns 0, or
// a negative status (platform/status.h) with `reason` (if given) set to a
// message naming the problem; the model is then unchanged. Statuses in the
// order they are tested: -3 empty name, -2 no regular file, -1 no file
// handle, -4 cannot open, -6 not "IDP2", -7 not version 8, -5 frame out of
// range, kCorruptFile for counts, offsets, a GL command list or values that
// cannot be real. Only the header and the byte ranges the frame needs are
// read; bytes past the end of the file read as zero.
int32_t readMd2Frame(const std::string& fileName, int32_t frameNumber, Model& model,
                     std::string* reason = nullptr);

// MDX files ("IDPX", version 4) read the same way, with -8 and -9 in place
// of -6 and -7. Their frames get no name: the format stores none. Their GL
// command list is turned into the MD2 form (the word after each count
// dropped).
int32_t readMdxFrame(const std::string& fileName, int32_t frameNumber, Model& model,
                     std::string* reason = nullptr);

// Every frame of the file, in file order: -5 for a file without frames,
// kCorruptFile also for frames that overlap or run past the end of the file.
int32_t readMd2Frames(const std::string& fileName, Model& model, std::string* reason = nullptr);
int32_t readMdxFrames(const std::string& fileName, Model& model, std::string* reason = nullptr);

// The same four on a file's bytes in memory (their statuses from the ident
// test on).
int32_t readMd2FrameBytes(const unsigned char* data, size_t size, int32_t frameNumber, Model& model,
                          std::string* reason = nullptr);
int32_t readMdxFrameBytes(const unsigned char* data, size_t size, int32_t frameNumber, Model& model,
                          std::string* reason = nullptr);
int32_t readMd2FramesBytes(const unsigned char* data, size_t size, Model& model, std::string* reason = nullptr);
int32_t readMdxFramesBytes(const unsigned char* data, size_t size, Model& model, std::string* reason = nullptr);
