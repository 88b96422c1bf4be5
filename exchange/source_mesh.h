// A model as the glTF and OBJ readers bring it in, and the Model made of
// it: the triangles every pose shares, and each pose's positions.
#pragma once
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "model/model.h"
#include "platform/each_index.h"
#include "platform/status.h"

// Vertices, triangles and texture points in the form modelling tools keep
// them: a triangle's corners wind counter-clockwise seen from its front
// (glTF's and OBJ's rule); positions and normals already on the MD2 axes
// (Z up, see modelAxes).
struct SourceMesh {
  uint32_t vertexCount = 0;
  // Three vertex numbers per triangle.
  std::vector<uint32_t> corners;
  // u, v per corner, as fractions of the image: u to the right, v down
  // from its top edge.
  std::vector<float> texCoords;

  // The floats of a pose. Sizing one leaves the new floats unset, since
  // the readers write every one of them straight after: a model's poses
  // are most of the memory an import fills, and clearing them first would
  // be a pass over all of it for nothing.
  template <typename T>
  struct Unset : std::allocator<T> {
    template <typename U>
    struct rebind {
      using other = Unset<U>;
    };
    Unset() = default;
    template <typename U>
    Unset(const Unset<U>&) noexcept {}
    template <typename U>
    void construct(U* at) noexcept {
      ::new (static_cast<void*>(at)) U;
    }
    template <typename U, typename... Args>
    void construct(U* at, Args&&... args) {
      ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
  };
  using Floats = std::vector<float, Unset<float>>;

  struct Pose {
    std::string name;  // as the source names it; cut and made unique later
    Floats positions;  // x, y, z per vertex
    Floats normals;    // x, y, z per vertex, or empty when the source has none
  };
  std::vector<Pose> poses;
};

// The skin an imported model is drawn with: its size in pixels and its
// name (empty for none), the model's further skin names after it, and
// where asked for the bytes of the texture image a glTF file holds itself.
struct SkinChoice {
  uint16_t width = 0;
  uint16_t height = 0;
  std::string name;
  std::vector<std::string> moreNames;
  std::string image;
};

// A glTF or OBJ position (Y up, the front towards +Z) on the axes of an
// MD2 model (Z up), the way Blender's importers turn them: (x, -z, y).
inline void modelAxes(float& /* x */, float& y, float& z) {
  const float up = y;
  y = -z;
  z = up;
}

// Frame names as an MD2 file holds them: each cut to at most 15 bytes (the
// 16-byte field keeps a terminating zero), an empty one named "frame", and
// a name already taken given the lowest number that makes it unique
// ("walk" twice: "walk", "walk2"), cut further to keep the number.
std::vector<std::string> frameNamesOf(const std::vector<std::string>& names);

// Builds `model` from `mesh`: texture coordinates as skin pixels of
// `skin`, the triangles turned to the MD2 winding, the GL commands as
// strips (exchange/strips.h), and then the model the compiler's pose
// assembly makes of the poses (compiler/frame_assembly.h), built straight
// from the positions: a vertex per group of corners that agree in every
// pose, each frame quantised on its own box or, with `sharedBox`, on one
// box of all. A
// vertex's normal index is the table entry nearest to the sum of the
// source normals of its corners where the source has normals, otherwise
// the compiler's. Refuses, with one line saying what and by how much, a
// model beyond what an MD2 file holds: triangles, vertices, texture
// coordinates, frames, texture points outside the 16-bit pixel range,
// GL command words, or a file beyond 2 GiB. The poses' positions are
// released as the assembly takes them in. Where `spread` is given, the
// frames are made through it, the result the same.
Result buildModel(SourceMesh& mesh, const SkinChoice& skin, bool sharedBox, Model& model,
                  const EachIndex& spread = EachIndex());

// Each frame of `model` given the bytes the MD2 writer packs its positions
// into across its box, and the grid they are stored on (Frame::gridBytes,
// scale, translate), through `spread`: the writer then copies them, the
// file the same bytes, so that this part of its work is done on several
// threads.
void packFramesOnGrid(Model& model, const EachIndex& spread);
