// Loading one frame of an MDX file into a Model, its GL command list turned
// into the MD2 form.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "model/model.h"

// As readMd2Frame, for an MDX file ("IDPX", version 4).
int32_t readMdxFrame(const std::string& fileName, int32_t frameNumber, Model& model,
                     std::string* reason = nullptr);
