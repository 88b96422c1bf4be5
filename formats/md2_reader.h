// Loading one frame or every frame of an MD2 file into a Model.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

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

// The same on the file's bytes in memory (from -6 on).
int32_t readMd2FrameBytes(const unsigned char* data, size_t size, int32_t frameNumber, Model& model,
                          std::string* reason = nullptr);

// As readMd2Frame for every frame of the file, in file order; -5 for a file
// without frames, kCorruptFile also for frames that overlap or run past the
// end of the file.
int32_t readMd2Frames(const std::string& fileName, Model& model, std::string* reason = nullptr);
int32_t readMd2FramesBytes(const unsigned char* data, size_t size, Model& model,
                           std::string* reason = nullptr);
