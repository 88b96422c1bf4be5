// The driver: one run of the command line, and the conversions of one
// model frame to a script and of one script to an MD2 file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/options.h"
#include "model/model.h"

// Reads the command line, runs the command it asks for (app/commands),
// waits for a key where the command and the terminal call for it, and returns the exit status: 0 success,
// 1 a failed run (standard output that could not be written included), 2 a
// usage error.
int runCommandLine(const std::vector<std::string>& arguments);

// Checks that writing `outputName` loses nothing: it is none of `inputs`
// (the same file, links included), and, unless `force`, no MD2 or MDX model
// that holds more frames than the `newFrames` of the new file, nor a file
// whose header cannot be read to count them, nor a file with other names
// (hard links, which would keep the old contents). Returns true, or
// false with `problem` set to the one line that says why and the ways out.
bool outputMayReplace(const std::string& outputName, const std::vector<std::string>& inputs, int64_t newFrames,
                      bool force, std::string& problem);

// The frame count in the header of the MD2 or MDX file `name`: 0 when it
// is no regular file or no model; -1 when it cannot be read, with `error`
// set to the system's text.
int64_t framesInMd2File(const std::string& name, std::string& error);

// Reads into `model` the frame of options.inputs.front() that a conversion
// reads (inputs/input_frame: the model's frame FRAME selects, or the
// compiled script), and says what went wrong: "Format unsupported" or a
// script's error line on standard output, anything else on standard error.
// `frameNumber`, if given, receives the number of the frame read.
bool loadInputFrame(const Options& options, Model& model, int64_t* frameNumber = nullptr);

// The conversions, each run with one input (options.inputs.front()).
// Each returns the exit status: 0 when the file was written, 1 when the
// conversion failed.
//  - runModelConversion: the frame FRAME of an MD2 or MDX model as a
//    script, "outscript.txt" or -o;
//  - runScriptCompile: a script as a one-frame MD2 file, named by -o, its
//    MetaOutput or "tris.md2", the header report on standard output (with
//    --report or --shared-box, through the compile of several scripts);
//  - runUnsupported: any other input, "Format unsupported".
int runModelConversion(const Options& options);
int runScriptCompile(const Options& options);
int runUnsupported(const Options& options);
