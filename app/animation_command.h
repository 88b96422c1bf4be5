// The animated-model commands of the driver: every frame of a model out as
// scripts, several scripts in as one animated MD2 file, one frame of a
// model replaced in place.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/options.h"
#include "compiler/frame_assembly.h"
#include "model/model.h"
#include "platform/status.h"

// The file name of frame `index` of a model of `frameCount` frames written
// as a script: the index zero-padded to at least three digits (as many as
// the largest index needs, so every name of one model has the same width
// and the names sort in frame order), "_", the frame name with every byte
// other than A-Z, a-z, 0-9, "-" and "." replaced by "_", and ".txt"
// ("007_run3.txt"). A frame without a name, or with an empty one, gives the
// number alone ("007.txt").
std::string frameScriptName(size_t index, size_t frameCount, const std::optional<std::string>& frameName);

// The three commands (app/commands has their rows, which check the
// options and the count of inputs first). Each returns the exit status: 0,
// or 1 for a failed run with one line on standard error.
//  - --all-frames: every frame of the MD2 or MDX model (or of a glTF or
//    OBJ model, app/import_command), each written as
//    converting that frame alone writes it, named by frameScriptName, into
//    the current directory or the one -o names; every frame is read and
//    checked before the first script is written, and one line on standard
//    error says how many were.
//  - several scripts: one animated MD2 file of one frame per script, named
//    by -o, the first script's MetaOutput or "tris.md2"; the header report
//    on standard output, and with --report one line per frame on standard
//    error.
//  - --into: frame FRAME of the MD2 model replaced by the script's
//    positions, every other byte of the file kept.
int runAllFramesCommand(const Options& options);
// The scripts of --all-frames for every frame of `model`, read from
// options.inputs: named by frameScriptName into the current directory or
// the one -o names, none replacing a file outputMayReplace refuses, then
// one line on standard error saying how many were written. Returns the
// exit status.
int writeFrameScripts(const Options& options, const Model& model);
int runAnimatedCompileCommand(const Options& options);
int runIntoCommand(const Options& options);

// Several scripts, one pose each, compiled and assembled into `model` of
// one frame per script (each script's structure compared with the first's),
// quantised as an animated compile quantises them. Fails with the one line
// that names the first failing script, in their order, and the fault.
// `splits`, when given, receives the vertices that a later script's corners
// split. Exact scripts (all or none) are assembled each with its own blocks
// and grid (compiler/exact_script.h), every shared block compared with the
// first's; what their compile warns about goes to `warnings` (if given),
// each line naming its script. The scripts are compiled on up to `threads`
// threads.
Result modelOfScripts(const std::vector<std::string>& scripts, bool sharedBox, Model& model,
                      std::vector<FrameFidelity>* fidelity = nullptr, std::vector<VertexSplit>* splits = nullptr,
                      std::vector<std::string>* warnings = nullptr, unsigned threads = 1);

// One line on standard error per vertex split ("b.txt line 68: the corner
// no longer meets the corner of line 45 as in a.txt, so vertex 84 splits
// in two"), then one line that counts them against the first script's
// vertices; nothing when there are none.
void warnOfVertexSplits(const Model& model, const std::vector<VertexSplit>& splits,
                        const std::vector<std::string>& scripts);

// One line on standard error for each frame of `model` whose name an MD2
// file must cut to its 16 bytes, naming the script of that frame:
// `scripts[f]` for frame f (the last script for any frame past them).
void warnOfCutFrameNames(const Model& model, const std::vector<std::string>& scripts);

// The folder -o names for --all-frames, made when it is missing (call it
// after the model was read, so a failed read makes nothing). True when it
// is there; `made` says whether it was made now.
bool makeFolder(const std::string& directory, bool& made, std::string& problem);
