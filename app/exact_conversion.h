// Exact scripts of a model (--exact), and the warnings of a plain
// conversion about what its scripts will not give back.
#pragma once
#include <string>
#include <vector>

#include "app/options.h"
#include "model/model.h"

// The conversion of one frame of an MD2 or MDX model to an exact script
// (options.frameText chooses it among every frame, which are all read and
// checked): "Writing script file..." on standard output, then the script
// written as -o or "outscript.txt" names it. Returns the exit status.
int runExactConversion(const Options& options);

// What compiling the plain scripts of `model`'s frames will change, one
// line each added to `warnings`: texture points at pixel centres, vertices
// that share a position (split for their normals) and so merge, and
// frames whose grid is not tight around their positions; each line says
// how much and that --exact keeps it. The frames are looked at on up to
// `threads` threads.
void addExactnessWarnings(const Model& model, std::vector<std::string>& warnings, unsigned threads = 1);
