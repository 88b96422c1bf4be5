// The picture commands: --preview draws one frame of a model or script as
// four views, --uv its texture-coordinate layout on the skin.
#pragma once
#include "app/options.h"

// Runs the picture options of `options` (--preview or --uv given, the
// options checked against its row of app/commands). Returns the exit
// status: 0 when every picture was written, 1 when one was not or the
// input could not be read, 2 for a value that does not fit (--scale, or one
// file named by both).
int runPictures(const Options& options);
