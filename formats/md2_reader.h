// Loading one frame of an MD2 file into a Model.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "model/model.h"

// Reads frame `frameNumber` of the MD2 file `fileName` into `model`, which
// must be fresh. Returns 0, or a negative status (model/status.h) with
// `reason` (if given) set to a message naming the problem; the model is then
// unchanged.
int32_t readMd2Frame(const std::string& fileName, int32_t frameNumber, Model& model,
                     std::string* reason = nullptr);
