// The checks the glTF and OBJ harnesses share: what a reader leaves in a
// mesh, and the model built of it.
#pragma once
#include <string>

#include "exchange/source_mesh.h"
#include "platform/status.h"

// "" for a refusal of one line; otherwise what is wrong with it, after
// `what` ("reading", "building").
std::string refusalCheck(const Result& result, const char* what);

// The mesh a reader accepted must hold what it claims (whole triangles,
// corners inside its vertices, a texture coordinate pair per corner, at
// least one pose, each with a finite position per vertex and a normal per
// vertex or none, a skin size); its model must be built or refused with
// one line, fit an MD2 file, keep a frame per pose and read back from the
// bytes the writer makes with its frames. Returns "" when every check
// held, or a text naming the first broken one. Building takes the poses'
// positions out of `mesh`.
std::string checkReadMesh(SourceMesh& mesh, const SkinChoice& skin);
