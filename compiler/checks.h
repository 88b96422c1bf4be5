// The checks after the last line of a script.
#pragma once
#include "compiler/interpreter.h"
#include "compiler/script_error.h"
#include "model/model.h"

// Runs the end-of-script checks in order, each failure replacing the last
// (with no line number): the last sub-model exists ("No sub-model defined")
// and is complete ("Final model incomplete"), the skin size is set ("No skin
// size set"), and every command of the last sub-model has at least three
// vertices. `last` may be null.
void postParseChecks(const SubModel* last, const Model& model, ScriptError& error);
