// GL commands from a triangle list: strips and fans that draw every
// triangle exactly once, wound as it was given.
//
// Debian's stripifier (meshoptimizer's) comes only as a shared library,
// which the program, a static PIE so that a run loads no library, can
// neither link nor open at run time; the commands are built here, by the
// greedy search modelling tools have used for MD2 files: from each triangle
// not yet drawn, the longest strip or fan that starts with it.
#pragma once
#include <cstdint>
#include <vector>

// The commands that draw `corners` (three corner numbers per triangle, in
// the winding the commands must keep): each a count word (positive: a
// strip, negative: a fan, of that many corners) followed by its corner
// numbers, in the order of model/gl_commands.h, so that
// GlCommand::forEachTriangle gives back every triangle once, each as a
// rotation of its given corners. Triangles join only where they share two
// corner numbers; a triangle with a corner twice is a strip of its own.
std::vector<int32_t> stripCommands(const std::vector<uint32_t>& corners);

// True when `commands` draw exactly the triangles of `corners`, each once,
// each a rotation of its given corners (so wound the same way).
bool commandsDrawTriangles(const std::vector<int32_t>& commands, const std::vector<uint32_t>& corners);
