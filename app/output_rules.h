// The rules an output name must meet before anything is written: where a
// script may write, and what a run that writes many files must find first.
#pragma once
#include <string>
#include <vector>

#include "model/model.h"

// The one line that refuses the output a script `scriptName` names itself
// (the MetaOutput of `model`), or empty when it may be written: a name no
// file can have (kept by its start only), and, unless `anywhere`
// (--output-anywhere), a name that is absolute, climbs out of the current
// folder, or does not end in .md2. A script from anywhere may name any
// file; these names keep it inside the folder the user runs it in, and to
// a model.
std::string scriptOutputProblem(const std::string& scriptName, const Model& model, bool anywhere);

// "cannot write NAME... (a name of N bytes): File name too long", NAME the
// first 64 bytes of a name of `length` bytes.
std::string tooLongNameProblem(const std::string& name, uint64_t length);

// True when `name` names anything at all (a dangling symbolic link too).
bool pathExists(const std::string& name);

// Checks every file `names` before the first is written: each may replace
// what is there (outputMayReplace: none is an input, none a model of more
// frames, none a file of other names), and, unless `force`, none exists at
// all. Returns true, or false with `problem` set to the one line that says
// why (how many files would be replaced, the first of them) and the ways out.
bool outputsMayReplace(const std::vector<std::string>& names, const std::vector<std::string>& inputs, bool force,
                       std::string& problem);
