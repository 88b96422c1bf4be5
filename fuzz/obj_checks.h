// The OBJ reading's checks, for the fuzzer and the replay test.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Writes the bytes to files of their own in a folder of the run's: all of
// them to input.obj, or where they hold a line "#mtl" the bytes before it
// to input.obj and those after it to input.mtl, a material library the
// text may name (no other file is there: an image it names is missing).
// Reads input.obj as an OBJ model of one frame, then builds the MD2 model
// of it. A refusal must give one line; a mesh read must hold what it
// claims (whole triangles, corners inside its vertices, a texture
// coordinate pair per corner, one finite position per vertex); a model
// built must fit an MD2 file and read back from the bytes the writer makes
// with its frame. Returns "" when every check held, or a text naming the
// first broken one.
std::string checkObjInput(const uint8_t* data, size_t size);
