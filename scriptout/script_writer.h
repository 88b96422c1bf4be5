// Writing a loaded frame as a model script.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/model.h"
#include "platform/status.h"

// The script of frame `frame` of `model`, CR LF after every line: a
// comment header, the frame name, skin size and skin files, and sub-model
// "main" holding the GL command list as glMethod blocks of vertex lines
// (x y z in model units, u v in skin pixels). A frame the model lacks is
// written as one without name or vertices. A frame or skin name that would not read back as one
// word, or that the compiler refuses, is written as its line commented out;
// such things, and anything else that keeps the script from compiling back,
// add one line each to `warnings` (if given).
std::string scriptText(const Model& model, std::vector<std::string>* warnings = nullptr, size_t frame = 0);

// The exact form of a model's scripts, shared by every frame: the pixel
// convention of its GL texture coordinates (pixel centres, (u + 0.5) /
// size, where that gives more corners exactly than whole pixels, u / size),
// each corner's pixels in that convention and its texture point (the st
// entry the triangles pair its vertex with at those pixels; -1 for none),
// the corners whose GL coordinates the convention does not give, the st
// entries no corner carries, and whether the triangle block is the one the
// fans and strips imply. A model without st and triangle blocks (an MDX
// file) numbers its texture points in order of first appearance.
struct ExactForm {
  bool centres = false;
  bool tables = false;  // the model has st and triangle blocks
  std::vector<float> pixels;     // u, v per corner, in the GL list's order
  std::vector<int32_t> texel;    // per corner
  std::vector<size_t> odd;       // corners whose GL s, t are written as numbers
  std::vector<float> oddST;      // their s, t
  std::vector<char> carried;     // per st entry
  bool impliedTriangles = false;
};

ExactForm exactForm(const Model& model);

// The scripts of many frames of one model, each the same text and warnings
// as scriptText(model, warnings, frame): what every frame shares (the skin
// pixels of every corner, the glMethod lines) is made once, so a frame
// costs the text of its positions and the copying. text() may be called
// from several threads at once; the model must outlive the writer and stay
// unchanged. The text is made in `buffer` and the view returned is into
// it: a buffer kept from frame to frame is allocated once. Given an
// `exact` form (which must outlive it too), the texts and warnings are
// those of exactScriptText, the tables every frame shares made once.
class FrameScripts {
 public:
  explicit FrameScripts(const Model& model, const ExactForm* exact = nullptr);
  std::string_view text(size_t frame, std::string& buffer, std::vector<std::string>* warnings = nullptr) const;

 private:
  bool makeShared();
  const Model& model_;
  // Empty when a frame is made by scriptText itself: a model whose list
  // draws a warning of its own, or a corner whose pixels need the general
  // path.
  std::vector<uint32_t> cornerVertex_;  // the vertex of every corner
  std::vector<uint32_t> afterCorner_;   // where the text after corner i starts in shared_ (one past the last)
  std::string shared_;                  // the first glMethod line, then after each corner its pixels and line end
  std::vector<uint32_t> used_;          // the vertices the list names, each once, in order
  const ExactForm* exact_;
  std::string exactTail_;  // the exact form's tables after the vertices'
  std::string general(size_t frame, std::vector<std::string>* warnings) const;
};

// Replaces `fileName` with the script of frame 0 of `model`; nothing is
// printed. Fails with kCannotCreate or kWriteFailed and the reason; an old
// file of that name is then left as it was. `warnings` as above.
Result writeScript(const std::string& fileName, const Model& model, std::vector<std::string>* warnings = nullptr);


// The exact script of frame `frame` of `model` (read with its grid bytes
// and tables: readExactFrames): the plain script's lines, each corner line
// followed by its vertex and texture point numbers, the frame's grid
// (MetaGrid) and pixel convention (MetaPixelCentres) in the head, and after
// the sub-model every vertex's stored bytes and normal (MetaVertex), the
// GL coordinates the pixels do not give (MetaGlTexCoord), the st entries no
// corner carries (MetaSt) and, where the fans and strips do not imply it,
// the triangle block (MetaTriangle). Compiled back it gives the file's
// blocks byte for byte.
std::string exactScriptText(const Model& model, const ExactForm& form, std::vector<std::string>* warnings = nullptr,
                            size_t frame = 0);

// The GL corners of `model` (their number in `corners`) whose texture
// coordinates lie at pixel centres, (u + 0.5) / size, and not at whole
// pixels: those a plain script moves by half a pixel.
size_t pixelCentreCorners(const Model& model, size_t& corners);
