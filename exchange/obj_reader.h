// Wavefront OBJ models in: one file one pose, a sequence of files (such as
// the numbered files Blender writes for an animation) one pose each.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "exchange/source_mesh.h"
#include "platform/status.h"

struct ObjImportOptions {
  uint16_t skinWidth = 0, skinHeight = 0;  // 0: the size of the material's image
  std::string skinName;                     // empty: the name of the material's image
};

// Reads `fileNames` (at least one) into `mesh` and `skin`, one pose per
// file in the order given, named after the file (its name without folder
// and extension). Faces of more than three corners are cut into
// triangles as fans from their first corner; a vertex is a position with its normal, the positions and
// normals turned to the MD2 axes (modelAxes), texture coordinates with v
// up turned to v down. Every file must have the first one's faces, corner
// for corner the same position, normal and texture coordinate numbers and
// the same texture coordinates: otherwise the failure's reason names the
// file and what differs. The skin is the diffuse map (map_Kd) of the first
// material that has one, its image read for its size. Damaged input (a
// number that is not finite, an index outside its table, no faces, a
// missing image) fails with one line naming the file and the fault.
Result readObjFiles(const std::vector<std::string>& fileNames, const ObjImportOptions& options, SourceMesh& mesh,
                    SkinChoice& skin, std::vector<std::string>& warnings);
