// The driver's --check and --info modes: every input file read whole,
// checked or summarised, the result on standard output.
#pragma once
#include "app/options.h"

// --check [--profile NAME] [--json] [--werror] FILE...: the findings and a
// summary line of each file, or one JSON object per file. A file that
// cannot be read gets one line on standard error and the others go on.
// Returns 0 when no file has an error (with --werror: nor a warning) and
// every file was read, 1 otherwise, 2 for an unknown profile.
int runCheck(const Options& options);

// --info [--json] FILE...: what each file holds. Returns 0 when every file
// was read and is an MD2 or MDX file, 1 otherwise.
int runInfo(const Options& options);
