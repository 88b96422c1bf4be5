// Loading one frame or every frame of an MDX file into a Model, its GL
// command list turned into the MD2 form.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/md2_layout.h"
#include "model/model.h"

// As readMd2Frame, for an MDX file ("IDPX", version 4; -8 and -9 in place of
// -6 and -7). Frames get no name: the format stores none. The GL command
// list is turned into the MD2 form (the word after each count dropped).
int32_t readMdxFrame(const std::string& fileName, int32_t frameNumber, Model& model,
                     std::string* reason = nullptr);

// The same on the file's bytes in memory (from -8 on).
int32_t readMdxFrameBytes(const unsigned char* data, size_t size, int32_t frameNumber, Model& model,
                          std::string* reason = nullptr);

// Every frame, as readMd2Frames.
int32_t readMdxFrames(const std::string& fileName, Model& model, std::string* reason = nullptr);
int32_t readMdxFramesBytes(const unsigned char* data, size_t size, Model& model,
                           std::string* reason = nullptr);
