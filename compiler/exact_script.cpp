// The assembly of an exact script: the file's blocks from the numbers it
// carries, with the edits made to its corner lines.
#include "compiler/exact_script.h"

#include <cmath>
#include <cstdio>

#include "compiler/assembly.h"
#include "formats/frame_record.h"
#include "model/gl_commands.h"

namespace {

// Rebuilds a one-frame model from a script that carries its stored numbers. assembleExact decodes
// the stored vertices, walks the last sub-model's corners to see which vertices moved while it
// writes the GL list, then fills the st and triangle blocks. Only then does it put moved vertices
// on the grid and renew normals, because the normals need the final triangles. The helpers before
// it decide whether a position still means its stored byte. sameSharedBlocks stands apart and
// compares two finished models.
std::string positionText(const float p[3]) {
  char text[96];
  std::snprintf(text, sizeof text, "%.9g %.9g %.9g", double{p[0]}, double{p[1]}, double{p[2]});
  return text;
}

std::string pixelsText(float u, float v) {
  char text[64];
  // Nine significant digits tell any two different floats apart, so pixels that a message calls
  // different also read differently.
  std::snprintf(text, sizeof text, "%.9g %.9g", double{u}, double{v});
  return text;
}

// The place travels only in `problem`; the Result has the text alone, so a caller that wants the
// line must read `problem`.
Result refuse(ExactProblem& problem, const std::string& what, ScriptPlace place) {
  problem.what = what;
  problem.place = place;
  return failure(kScriptError, what);
}

std::string lineText(const ScriptPlace& place) { return "line " + std::to_string(place.line); }

// The byte of `position` on a grid axis; false when it lies off the 256
// steps.
bool gridByte(float position, float scale, float translate, uint8_t& byte) {
  // A flat axis has no steps to divide by: only a position equal to `translate` fits, and it takes
  // byte 0.
  if (scale == 0) {
    byte = 0;
    return position == translate;
  }
  // With scale 0.5 and translate -10, position 2 is 24 steps and gets byte 24, while position 118
  // is 256 steps and is refused.
  const long double steps = (static_cast<long double>(position) - translate) / scale;
  const int64_t rounded = roundToInteger(steps);
  // Written as a negated less-than so that a NaN is refused too. `byte` stays untouched on
  // refusal.
  if (!(std::fabs(steps) < 1e6L) || rounded < 0 || rounded > 255) return false;
  byte = static_cast<uint8_t>(rounded);
  return true;
}

}  // namespace

namespace {

// Whether `position` lies within the rounding of the script's numbers of
// `stored`: five decimals cut from seven digits, and values below 0.0001
// written as 0.
bool withinScriptRounding(float position, float stored) {
  // For a stored 100 the tolerance is 0.00012, so 100.0001 passes and 100.0002 does not. For a
  // stored 0.00005 it is 0.0001, so a script's 0 passes.
  const double tolerance = std::fabs(double{stored}) < 1e-4 ? 1e-4 : 2e-5 + 1e-6 * std::fabs(double{stored});
  return std::fabs(double{position} - double{stored}) <= tolerance;
}

// unmovedOnGrid with `stored`, the position `byte` decodes to, given.
bool unmovedFrom(float position, float stored, uint8_t byte, float scale, float translate) {
  // Either test keeps the vertex; the cheaper goes first.
  if (withinScriptRounding(position, stored)) return true;
  // A position that still rounds to the stored byte would be stored as that byte again, so it has
  // not moved. With scale 0.5, translate 0 and byte 10, position 5.2 is 10.4 steps and keeps the
  // vertex.
  uint8_t rounded = 0;
  return gridByte(position, scale, translate, rounded) && rounded == byte;
}

}  // namespace

// For a caller that has only the byte; assembleExact already holds the decoded position and calls
// unmovedFrom directly.
bool unmovedOnGrid(float position, uint8_t byte, float scale, float translate) {
  return unmovedFrom(position, decodeCoordinate(byte, scale, translate), byte, scale, translate);
}

// `frame.gridBytes` must already hold three bytes per vertex and `moved` one flag per vertex; the
// bytes of unmoved vertices are left as they are.
bool placeMovedOnGrid(Frame& frame, const std::vector<char>& moved, size_t& offVertex) {
  for (size_t k = 0; k < frame.vertices.size(); ++k) {
    if (!moved[k]) continue;
    const ModelVertex& v = frame.vertices[k];
    const float p[3] = {v.x, v.y, v.z};
    for (int a = 0; a < 3; ++a) {
      // On failure the bytes of earlier moved vertices and axes are already overwritten, so the
      // caller must not go on using gridBytes with the old grid.
      if (!gridByte(p[a], frame.scale[a], frame.translate[a], frame.gridBytes[3 * k + a])) {
        offVertex = k;
        return false;
      }
    }
  }
  return true;
}

void renewTouchedNormals(const std::vector<Triangle>& triangles, const std::vector<char>& moved, Frame& frame) {
  // The normals of the whole mesh are computed in a scratch frame, and only the touched ones are
  // copied back. Computing them in `frame` itself would overwrite the stored indices that must
  // survive.
  Frame faces;
  faces.vertices = frame.vertices;
  setFaces(triangles, faces);
  setVertexNormals(triangles, faces);
  std::vector<char> renewed(frame.vertices.size(), 0);
  // If only vertex 2 moved, triangle 0 1 2 renews all three of its vertices, while vertex 3 of
  // triangle 0 1 3 keeps its index unless another triangle touches it.
  for (const Triangle& tri : triangles) {
    const int16_t* v = tri.vertexIndices;
    if (!moved[static_cast<size_t>(v[0])] && !moved[static_cast<size_t>(v[1])] && !moved[static_cast<size_t>(v[2])]) {
      continue;
    }
    for (int k = 0; k < 3; ++k) renewed[static_cast<size_t>(v[k])] = 1;
  }
  for (size_t k = 0; k < frame.vertices.size(); ++k) {
    if (renewed[k]) frame.vertices[k].normalIndex = faces.vertices[k].normalIndex;
  }
}

float glCoordinate(float pixel, uint16_t size, bool centres) {
  const long double value = static_cast<long double>(pixel) + (centres ? 0.5L : 0.0L);
  return static_cast<float>(value / size);
}

Result assembleExact(const std::vector<uint32_t>& buffer, const ExactData& exact, Model& model, ExactProblem& problem,
                     std::vector<std::string>* warnings) {
  problem = ExactProblem{};
  // The stored bytes are steps on the grid and cannot be decoded without its scale and translate.
  if (!exact.vertices.empty() && !exact.grid) {
    return refuse(problem, "MetaVertex needs the frame's MetaGrid", exact.vertices.front().place);
  }
  // The stored vertices, by number.
  const size_t vertexCount = exact.vertices.size();
  if (vertexCount > kMaxVertices) return refuse(problem, "Final model too large", exact.vertices.back().place);
  // There are as many slots as lines, so once no number is out of range or repeated, no slot is
  // left null. Three lines numbered 0, 2, 2 fail at the second 2. The loops below rely on this
  // when they read stored[k] untested.
  std::vector<const ExactVertexLine*> stored(vertexCount, nullptr);
  for (const ExactVertexLine& v : exact.vertices) {
    if (v.vertex < 0 || static_cast<size_t>(v.vertex) >= vertexCount) {
      return refuse(problem,
                    "vertex " + std::to_string(v.vertex) + " outside the " + std::to_string(vertexCount) +
                        " vertices the MetaVertex lines give (0-" + std::to_string(vertexCount - 1) + ")",
                    v.place);
    }
    const ExactVertexLine*& slot = stored[static_cast<size_t>(v.vertex)];
    if (slot) {
      return refuse(problem, "vertex " + std::to_string(v.vertex) + " given again (first on " + lineText(slot->place) + ")",
                    v.place);
    }
    slot = &v;
  }

  Frame& frame = firstFrame(model);
  frame.vertices.assign(vertexCount, ModelVertex{});
  for (int a = 0; a < 3; ++a) frame.scale[a] = exact.scale[a], frame.translate[a] = exact.translate[a];
  // Unmoved vertices keep these decoded positions to the end, so the rounding of the script's text
  // does not creep into the frame.
  for (size_t k = 0; k < vertexCount; ++k) {
    ModelVertex& v = frame.vertices[k];
    float* p[3] = {&v.x, &v.y, &v.z};
    for (int a = 0; a < 3; ++a) *p[a] = decodeCoordinate(stored[k]->bytes[a], exact.scale[a], exact.translate[a]);
    v.normalIndex = stored[k]->normal;
  }
  std::vector<uint8_t> bytes(3 * vertexCount);
  for (size_t k = 0; k < vertexCount; ++k) {
    for (int a = 0; a < 3; ++a) bytes[3 * k + a] = stored[k]->bytes[a];
  }

  // The corners: GL list, positions, texture points.
  std::vector<const ExactCorner*> placedBy(vertexCount, nullptr);
  std::vector<char> moved(vertexCount, 0);
  std::vector<float> moves;  // x y z per vertex placed by a corner
  moves.assign(3 * vertexCount, 0);
  struct Texel {
    float u = 0, v = 0;
    bool given = false;
    ScriptPlace place;  // of the corner or MetaSt line that gave it
    float s = 0, t = 0;  // the GL coordinates of u and v, once a corner gave them
  };
  std::vector<Texel> texels;
  std::vector<const ExactGlLine*> glOf;  // per corner, where a MetaGlTexCoord gives it
  for (const ExactGlLine& g : exact.glCoords) {
    if (g.corner < 0) return refuse(problem, "corner " + std::to_string(g.corner) + " does not exist", g.place);
    // The list grows just far enough for the line being stored, so its last slot is never null;
    // the check after the walk relies on that. A later line for the same corner replaces an
    // earlier one.
    if (static_cast<size_t>(g.corner) >= glOf.size()) glOf.resize(static_cast<size_t>(g.corner) + 1, nullptr);
    glOf[static_cast<size_t>(g.corner)] = &g;
  }
  std::vector<uint32_t>& gl = model.glCmds;
  gl.clear();
  // Runs on across all commands, as the corner numbers of the MetaGlTexCoord lines do, while `k`
  // starts again in each command.
  size_t corner = 0;
  std::vector<int32_t> cornerTexel;
  SubModelWalker walk(buffer);
  for (SubModelCommand c; walk.next(c);) {
    gl.push_back(static_cast<uint32_t>(c.count));
    for (size_t k = 0; k < c.corners; ++k, ++corner) {
      const size_t record = c.recordOf(k);
      static const ExactCorner kPlain;
      // exact.corners has entries for count words too, so it is indexed by record and not by
      // `corner`. A record past its end reads as a plain corner, whose vertex of -1 is refused
      // next.
      const ExactCorner& numbers = record < exact.corners.size() ? exact.corners[record] : kPlain;
      if (numbers.vertex < 0) {
        return refuse(problem, "a corner of an exact script needs its vertex and texture point numbers",
                      numbers.place);
      }
      const size_t vertex = static_cast<size_t>(numbers.vertex);
      if (vertex >= vertexCount) {
        return refuse(problem, "vertex " + std::to_string(vertex) + " has no MetaVertex line", numbers.place);
      }
      float position[3];
      c.position(k, position);
      // The first corner settles the vertex's position and whether it moved; one axis off its
      // stored value is enough to mark the whole vertex.
      if (!placedBy[vertex]) {
        placedBy[vertex] = &numbers;
        const ModelVertex& at = frame.vertices[vertex];  // as its bytes decode
        const float stored[3] = {at.x, at.y, at.z};
        for (int a = 0; a < 3; ++a) {
          // Noted even when the vertex has not moved, because later corners are compared with it.
          moves[3 * vertex + a] = position[a];
          if (!unmovedFrom(position[a], stored[a], bytes[3 * vertex + a], exact.scale[a], exact.translate[a])) {
            moved[vertex] = 1;
          }
        }
      } else {
        const float* first = &moves[3 * vertex];
        // Compared with the first corner and not with the stored position, so a vertex may move as
        // long as its corners agree.
        if (!sameVertexPosition(first, position)) {
          return refuse(problem,
                        "vertex " + std::to_string(vertex) + " at " + positionText(position) + " where " +
                            lineText(placedBy[vertex]->place) + " puts it at " + positionText(first) +
                            "; every corner of one vertex moves with it",
                        numbers.place);
        }
      }
      const float u = c.u(k), v = c.v(k);
      // A MetaGlTexCoord holds while the corner keeps the pixels its
      // coordinates round to; a corner given other pixels takes theirs.
      // The corners of one texture point have its pixels, so its
      // coordinates are those of the first (unless a zero and a negative
      // zero tell them apart).
      float s, t;
      if (numbers.texel >= 0) {
        const size_t j = static_cast<size_t>(numbers.texel);
        if (j >= kMaxTexCoords) return refuse(problem, "Final model too large", numbers.place);
        if (j >= texels.size()) texels.resize(j + 1);
        Texel& texel = texels[j];
        // The first corner of a texture point fixes its pixels. Its place is kept so that a later
        // mismatch, or a MetaSt line for the same number, can name it.
        if (!texel.given) {
          texel = {u, v, true, numbers.place, glCoordinate(u, model.skinWidth, exact.pixelCentres),
                   glCoordinate(v, model.skinHeight, exact.pixelCentres)};
        } else if (!(texel.u == u && texel.v == v)) {
          return refuse(problem,
                        "texture point " + std::to_string(j) + " at pixels " + pixelsText(u, v) + " where " +
                            lineText(texel.place) + " has " + pixelsText(texel.u, texel.v) +
                            "; every corner of one texture point moves with it",
                        numbers.place);
        }
        if (floatBits(u) == floatBits(texel.u) && floatBits(v) == floatBits(texel.v)) {
          s = texel.s, t = texel.t;
        } else {
          s = glCoordinate(u, model.skinWidth, exact.pixelCentres);
          t = glCoordinate(v, model.skinHeight, exact.pixelCentres);
        }
      } else {
        s = glCoordinate(u, model.skinWidth, exact.pixelCentres);
        t = glCoordinate(v, model.skinHeight, exact.pixelCentres);
      }
      // Corners without a texture point are entered too, as -1, so that this list stays in step
      // with the corner count.
      cornerTexel.push_back(numbers.texel);
      if (corner < glOf.size() && glOf[corner]) {
        const ExactGlLine& g = *glOf[corner];
        const double shift = exact.pixelCentres ? 0.5 : 0.0;
        // With centres and a width of 256, a given s of 0.041 is 10.496 - 0.5 = 9.996, which
        // rounds to pixel 10. A corner still at 10 keeps 0.041 instead of the computed
        // 0.041015625. Both pixels must match, so an edit to one drops both given coordinates.
        const double gu = std::nearbyint(static_cast<double>(model.skinWidth) * g.s - shift) + 0.0;
        const double gv = std::nearbyint(static_cast<double>(model.skinHeight) * g.t - shift) + 0.0;
        if (gu == u && gv == v) s = g.s, t = g.t;
      }
      gl.insert(gl.end(), {floatBits(s), floatBits(t), static_cast<uint32_t>(vertex)});
    }
  }
  gl.push_back(0);
  // The number of corners is known only after the walk. With ten corners, numbered 0 to 9, a line
  // for corner 10 makes the list eleven long and is refused.
  if (!glOf.empty() && glOf.size() > corner) {
    const ExactGlLine& last = *glOf.back();
    return refuse(problem, "corner " + std::to_string(last.corner) + " does not exist: the fans and strips have " +
                               std::to_string(corner),
                  last.place);
  }

  // The st block: the corners' texture points, and the MetaSt lines for
  // those no corner carries.
  for (const ExactTexelLine& line : exact.texels) {
    if (line.texel < 0 || line.texel >= kMaxTexCoords) {
      return refuse(problem, "texture point " + std::to_string(line.texel) + " outside the st block", line.place);
    }
    const size_t j = static_cast<size_t>(line.texel);
    if (j >= texels.size()) texels.resize(j + 1);
    // Set by a corner or by an earlier MetaSt line, so a MetaSt line that repeats a corner's point
    // is refused even if the pixels agree.
    if (texels[j].given) {
      return refuse(problem, "texture point " + std::to_string(j) + " given again (first on " +
                                 lineText(texels[j].place) + ")",
                    line.place);
    }
    texels[j] = {line.s, line.t, true, line.place};
  }
  model.texCoords.resize(texels.size());
  for (size_t j = 0; j < texels.size(); ++j) {
    // The table is as long as its highest number requires: if 5 is the highest and 3 was never
    // given, entry 3 is found here. No line can be blamed, so the place is empty.
    if (!texels[j].given) {
      return refuse(problem, "texture point " + std::to_string(j) + " is given by no corner and no MetaSt line",
                    ScriptPlace{});
    }
    model.texCoords[j] = {texels[j].u, texels[j].v};
  }

  // The triangle block: as given, or the triangles of the fans and strips.
  if (!exact.triangles.empty()) {
    model.triangles.reserve(exact.triangles.size());
    for (const ExactTriangleLine& line : exact.triangles) {
      for (int k = 0; k < 3; ++k) {
        // These numbers come straight from the script and must be checked before they index the
        // vertices in renewTouchedNormals.
        const int16_t v = line.triangle.vertexIndices[k], st = line.triangle.texCoordIndices[k];
        if (v < 0 || static_cast<size_t>(v) >= vertexCount) {
          return refuse(problem, "vertex " + std::to_string(v) + " has no MetaVertex line", line.place);
        }
        if (st < 0 || static_cast<size_t>(st) >= texels.size()) {
          return refuse(problem, "texture point " + std::to_string(st) + " outside the st block of " +
                                     std::to_string(texels.size()),
                        line.place);
        }
      }
      model.triangles.push_back(line.triangle);
    }
  } else {
    // The triangles number their corners from 0 in each command, but cornerTexel runs across all
    // commands. After a first command of four corners, the second starts at 4.
    size_t base = 0;
    GlCommandWalker triangles(gl);
    for (GlCommand c; triangles.next(c);) {
      // The callback cannot return from assembleExact, so the failure waits here until the command
      // is done. `missing` tests true as long as nothing is missing.
      Result missing = success();
      c.forEachTriangle([&](size_t a, size_t b, size_t d) {
        Triangle tri;
        const size_t three[3] = {a, b, d};
        for (int k = 0; k < 3; ++k) {
          tri.vertexIndices[k] = static_cast<int16_t>(c.vertex(three[k]));
          tri.texCoordIndices[k] = static_cast<int16_t>(cornerTexel[base + three[k]]);
          if (cornerTexel[base + three[k]] < 0 && missing) {
            missing = failure(kScriptError, "a corner without a texture point needs the MetaTriangle lines");
          }
        }
        model.triangles.push_back(tri);
      });
      if (!missing) return refuse(problem, missing.reason, ScriptPlace{});
      base += c.corners;
    }
  }
  if (gl.size() > kMaxGlCmds || model.triangles.size() > kMaxTriangles) {
    return refuse(problem, "Final model too large", ScriptPlace{});
  }

  // Moved vertices onto the grid, or the frame onto a new box; the
  // normals of their triangles' vertices from the triangles.
  bool anyMoved = false;
  // placeMovedOnGrid and renewTouchedNormals read positions from the frame, so the corners'
  // positions must go in first.
  for (size_t k = 0; k < vertexCount; ++k) {
    if (!moved[k]) continue;
    anyMoved = true;
    ModelVertex& v = frame.vertices[k];
    v.x = moves[3 * k], v.y = moves[3 * k + 1], v.z = moves[3 * k + 2];
  }
  // The stored bytes go in before placeMovedOnGrid, which replaces only those of moved vertices.
  frame.gridBytes = std::move(bytes);
  size_t offVertex = 0;
  // The outcome is held until the extent is checked, so a frame that is too large is refused
  // without a warning about a new box.
  const bool offGrid = !placeMovedOnGrid(frame, moved, offVertex);
  if (anyMoved) renewTouchedNormals(model.triangles, moved, frame);
  setBounds(frame);
  // Finite positions can still overflow here: from -3e38 to 3e38 the extent is 6e38, more than a
  // float holds.
  for (int a = 0; a < 3; ++a) {
    if (!std::isfinite(frame.extent[a])) return refuse(problem, "Final model too large", ScriptPlace{});
  }
  if (offGrid) {
    if (warnings) {
      // placedBy is not null here, because only a corner can mark a vertex as moved.
      warnings->push_back("vertex " + std::to_string(offVertex) + " (" + lineText(placedBy[offVertex]->place) +
                          ") lies outside the frame's grid; the frame is stored on a new box, so every position "
                          "is quantised again");
    }
    // The bytes belong to the old grid, some of them already replaced, so they are dropped
    // together with its scale and translate.
    frame.gridBytes.clear();
    for (int a = 0; a < 3; ++a) frame.scale[a] = frame.translate[a] = 0;
  }
  setDefaultNames(model);
  return success();
}

Result sameSharedBlocks(const Model& first, const Model& model, const std::string& firstName,
                        const std::string& name) {
  // Null means no difference yet and also keeps the loops below running, so the first block found
  // to differ is the one named.
  const char* differs = nullptr;
  if (model.vertexCount() != first.vertexCount()) {
    differs = "its number of vertices";
  } else if (model.texCoords.size() != first.texCoords.size()) {
    differs = "its st block";
  } else if (model.triangles.size() != first.triangles.size()) {
    differs = "its triangle block";
  } else if (model.glCmds != first.glCmds) {
    differs = "its GL command list (vertex numbers or texture coordinates)";
  }
  // Reached with `differs` still null only if the sizes match, so one index is valid in both
  // models.
  for (size_t j = 0; !differs && j < model.texCoords.size(); ++j) {
    if (model.texCoords[j].s != first.texCoords[j].s || model.texCoords[j].t != first.texCoords[j].t) {
      differs = "its st block";
    }
  }
  for (size_t i = 0; !differs && i < model.triangles.size(); ++i) {
    for (int k = 0; k < 3; ++k) {
      if (model.triangles[i].vertexIndices[k] != first.triangles[i].vertexIndices[k] ||
          model.triangles[i].texCoordIndices[k] != first.triangles[i].texCoordIndices[k]) {
        differs = "its triangle block";
      }
    }
  }
  if (!differs) return success();
  // For models a and b the text reads "b: its st block differs from a's; the frames of one model
  // share it".
  return failure(kScriptError, name + ": " + differs + " differs from " + firstName +
                                   "'s; the frames of one model share it");
}
