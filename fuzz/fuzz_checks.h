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

// An MD2 or MDX file: frames 0 and 1 read from memory; a refusal must give
// a reason and leave the model untouched; a frame read must keep the
// invariants below, become a script whose every line ends in CR LF and
// whose vertex lines hold only numbers, and, unless the writer warned that
// it would not, compile back to the same GL commands, the same texture
// pixels and positions within the script's decimals, and draw as a small
// preview and a skin layout. Then every frame read
// at once: refused as above, or each frame keeps the invariants and the
// first two are those read alone.
std::string checkMd2Input(const uint8_t* data, size_t size);
std::string checkMdxInput(const uint8_t* data, size_t size);

// The invariants every producer keeps: frames of the same vertex count,
// triangle and GL command indices below their counts, a GL command list
// ended by its one 0 word with no command running past it, normal indices
// inside the normal table, finite values. Returns "" or the first broken
// invariant.
// A model read from a file keeps each vertex's stored normal byte, which may
// lie past the table; `normalsInTable` asks for the compiler's guarantee that
// every one is a table index.
std::string checkModelInvariants(const Model& model, bool normalsInTable = true);
