// The bodies of the fuzz harnesses: each takes one input in memory, runs it
// through a conversion without touching the disk and checks what came out.
// The libFuzzer programs and the replay test share them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "model/model.h"

// A model script: compiled from memory, then, when it compiles, laid out as
// an MD2 file in memory. Returns "" when every check held, or a text naming
// the first broken one.
std::string checkScriptInput(const uint8_t* data, size_t size);

// The invariants every producer keeps: counts within their tables, triangle
// and GL command indices below their counts, a GL list that ends inside its
// words, normal indices inside the normal table, finite values. `glEndsInList`
// says whether numGlCmds counts the final 0 word (compiled and MD2 lists) or
// not (MDX lists). Returns "" or the first broken invariant.
std::string checkModelInvariants(const Model& model, bool glEndsInList);
