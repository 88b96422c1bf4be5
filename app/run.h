// The driver: one run of the command line, the modes it can run in, and the
// conversion chosen by the input file's extension.
#pragma once
#include <string>
#include <vector>

#include "app/options.h"

// Reads the command line, runs the chosen mode, waits for a key where the
// mode and the terminal call for it, and returns the exit status: 0 success,
// 1 a failed run (standard output that could not be written included), 2 a
// usage error.
int runCommandLine(const std::vector<std::string>& arguments);

// Runs the conversion of options.inputs.front() (not empty). Returns the
// exit status: 0 when the file was written, 1 when the conversion failed.
int runConversion(const Options& options);
