// Writing a loaded frame as a model script.
#pragma once
#include <cstdint>
#include <string>

#include "model/model.h"

// Prints "Writing script file...", then replaces `fileName` with the script
// of `model`. Returns 0, or kCannotCreate / kWriteFailed with `reason` set.
int32_t writeScript(const std::string& fileName, const Model& model, std::string* reason = nullptr);
