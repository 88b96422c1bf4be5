// GL commands from a triangle list: the strips an engine draws a model's
// triangles with, every triangle exactly once and wound as it was given.
#pragma once
#include <cstdint>
#include <vector>

// The commands that draw `corners` (three corner numbers per triangle, in
// the winding the commands must keep, numbers below `cornerCount`): each a
// count word (positive: a strip of that many corners) followed by its
// corner numbers, in the order of model/gl_commands.h, so that
// GlCommand::forEachTriangle gives back every triangle once, each as a
// rotation of its given corners.
//
// Strips come from meshoptimizer's stripifier where its library can be
// loaded; the strips it returns are checked against the triangles, and
// without the library (or should a check fail) every triangle is a strip
// of its own three corners.
std::vector<int32_t> stripCommands(const std::vector<uint32_t>& corners, uint32_t cornerCount);

// The same, each triangle a strip of its own: what stripCommands gives
// without the stripifier.
std::vector<int32_t> triangleCommands(const std::vector<uint32_t>& corners);

// True when `commands` draw exactly the triangles of `corners`, each once,
// each a rotation of its given corners (so wound the same way).
bool commandsDrawTriangles(const std::vector<int32_t>& commands, const std::vector<uint32_t>& corners);

// True when this run has meshoptimizer's stripifier.
bool stripifierLoaded();
