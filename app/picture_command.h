// The picture commands: --preview draws one frame of a model or script as
// four views, --uv its texture-coordinate layout on the skin.
#pragma once
#include "app/options.h"

// Runs the picture options of `options` (pictures set). Returns the exit
// status: 0 when every picture was written, 1 when one was not or the
// input could not be read, 2 for options that do not fit together.
int runPictures(const Options& options);
