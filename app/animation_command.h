// The animated-model commands of the driver: every frame of a model out as
// scripts, several scripts in as one animated MD2 file, one frame of a
// model replaced in place.
#pragma once
#include <cstddef>
#include <optional>
#include <string>

#include "app/options.h"

// The file name of frame `index` of a model of `frameCount` frames written
// as a script: the index zero-padded to at least three digits (as many as
// the largest index needs, so every name of one model has the same width
// and the names sort in frame order), "_", the frame name with every byte
// other than A-Z, a-z, 0-9, "-" and "." replaced by "_", and ".txt"
// ("007_run3.txt"). A frame without a name, or with an empty one, gives the
// number alone ("007.txt").
std::string frameScriptName(size_t index, size_t frameCount, const std::optional<std::string>& frameName);

// Writes every frame of the MD2 or MDX file `modelName` as the script that
// converting that frame alone writes, named by frameScriptName, into
// `directory` (the current one when empty), each file replaced atomically.
// Every frame is read and checked before the first script is written.
// Prints one line on standard error with the number of scripts written,
// and the script writer's warnings. Returns the exit status: 0, or 1 with
// one line on standard error.
int runAllFrames(const std::string& modelName, const std::string& directory);

// True when `options` ask for one of these commands: --all-frames, --into,
// several scripts, or --shared-box or --report with a compile.
bool isAnimationRun(const Options& options);

// Runs that command (isAnimationRun true, inputs not empty) and returns the
// exit status: 0, 1 for a failed run with one line on standard error, 2 for
// a usage error.
int runAnimation(const Options& options);
