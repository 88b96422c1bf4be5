// GL commands from a triangle list: every triangle exactly once and wound
// as it was given.
//
// A stripifier joins triangles that share edges into long strips;
// meshoptimizer's is the one Debian carries, but only as a shared library,
// which the program (a static PIE, so that a run loads no library) can
// neither link nor open at run time. Every triangle is therefore a strip of
// its own three corners: four GL command words a triangle.
#pragma once
#include <cstdint>
#include <vector>

// The commands that draw `corners` (three corner numbers per triangle, in
// the winding the commands must keep): each a count word (positive: a
// strip of that many corners) followed by its corner numbers, in the order
// of model/gl_commands.h, so that GlCommand::forEachTriangle gives back
// every triangle once, each as a rotation of its given corners.
std::vector<int32_t> stripCommands(const std::vector<uint32_t>& corners);

// True when `commands` draw exactly the triangles of `corners`, each once,
// each a rotation of its given corners (so wound the same way).
bool commandsDrawTriangles(const std::vector<int32_t>& commands, const std::vector<uint32_t>& corners);
