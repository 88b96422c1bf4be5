// Reading an input of a glTF or OBJ conversion whole: the model, its
// buffers and material files, its images.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/status.h"

// Far more than any model an MD2 file holds, little enough to hold in memory.
constexpr size_t kMaxInputBytes = size_t{1} << 30;

// Reads `name` whole into `out`, opened as every input is (openInputFile:
// a regular file only, without blocking). Returns success, the statuses
// of openInputFile with its reason, kCannotOpen for a read error, or
// kCorruptFile for a file beyond kMaxInputBytes.
Result readInputBytes(const std::string& name, std::vector<unsigned char>& out);

// The same into a block of `size` bytes that is not cleared before the
// read (a model file read whole, then parsed, is large), the heap readied
// (readyHeap) for the block and as much again after it.
Result readInputBlock(const std::string& name, std::unique_ptr<unsigned char[]>& out, size_t& size);
