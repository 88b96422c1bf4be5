// The body of the glTF reading's fuzz harness, shared with the replay test.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Reads the bytes as a glTF file (a .glb, or the JSON of a .gltf whose
// buffers are data URIs: no file is read), then builds the MD2 model of
// it. A refusal must give one line; a mesh read must hold what it claims
// (corners inside its vertices, a position per vertex per pose, every
// value finite); a model built must fit an MD2 file and read back from
// the bytes the writer makes with its frames. Returns "" when every check
// held, or a text naming the first broken one.
std::string checkGltfInput(const uint8_t* data, size_t size);
