// Exact scripts, and the warnings of plain ones.
#include "app/exact_conversion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "app/run.h"
#include "app/workers.h"
#include "formats/frame_record.h"
#include "formats/frame_selection.h"
#include "formats/readers.h"
#include "model/gl_commands.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/status.h"
#include "scriptout/script_writer.h"

namespace {

// The vertices the GL list of `model` uses.
std::vector<char> usedVertices(const Model& model) {
  std::vector<char> used(model.vertexCount(), 0);
  GlCommandWalker walk(model.glCmds);
  for (GlCommand c; walk.next(c);) {
    for (size_t k = 0; k < c.corners; ++k) {
      const size_t v = static_cast<size_t>(c.vertex(k));
      if (v < used.size()) used[v] = 1;
    }
  }
  return used;
}

// Counts the used vertices of frames that share their exact position (the
// bits of x, y and z, a negative zero as zero) with another one: an open
// table of the positions, reused from frame to frame.
class SharedPositions {
 public:
  explicit SharedPositions(std::vector<char> used) : used_(std::move(used)) {
    size_t count = 0;
    for (char u : used_) count += u ? 1 : 0;
    size_t size = 16;
    while (size < 2 * count) size *= 2;
    slots_.resize(size);
  }

  // How many of `frame`'s used vertices share a position, in how many
  // positions.
  void count(const Frame& frame, size_t& vertices, size_t& positions) {
    const size_t mask = slots_.size() - 1;
    vertices = positions = 0;
    for (size_t v = 0; v < frame.vertices.size() && v < used_.size(); ++v) {
      if (!used_[v]) continue;
      const ModelVertex& p = frame.vertices[v];
      const uint32_t key[3] = {floatBits(p.x + 0.0f), floatBits(p.y + 0.0f), floatBits(p.z + 0.0f)};
      const uint64_t mixed = (uint64_t{key[0]} * 0x9E3779B97F4A7C15ull) ^ (uint64_t{key[1]} * 0xC2B2AE3D27D4EB4Full) ^
                             (uint64_t{key[2]} * 0x165667B19E3779F9ull);
      for (size_t i = static_cast<size_t>(mixed >> 32) & mask;; i = (i + 1) & mask) {
        Slot& slot = slots_[i];
        if (slot.count == 0) {
          slot = {{key[0], key[1], key[2]}, 1};
          filled_.push_back(i);
          break;
        }
        if (slot.key[0] == key[0] && slot.key[1] == key[1] && slot.key[2] == key[2]) {
          // The second vertex of a position counts both, a later one itself.
          vertices += slot.count == 1 ? 2 : 1;
          positions += slot.count == 1 ? 1 : 0;
          ++slot.count;
          break;
        }
      }
    }
    for (size_t i : filled_) slots_[i] = Slot{};
    filled_.clear();
  }

 private:
  struct Slot {
    uint32_t key[3] = {0, 0, 0};
    uint32_t count = 0;
  };
  std::vector<char> used_;
  std::vector<Slot> slots_;    // empty between two counts
  std::vector<size_t> filled_;  // the slots a count filled
};

// How far, in steps of its grid, a frame's positions move when they are
// stored again on the tight box a compile gives them; 0 when the frame's
// grid is that box.
double looseGridSteps(const Frame& frame) {
  bool tight = true;
  for (int a = 0; a < 3; ++a) {
    const float scale = static_cast<float>(static_cast<double>(frame.extent[a]) / 255.0);
    tight = tight && floatBits(frame.translate[a]) == floatBits(frame.boundsMin[a]) &&
            floatBits(frame.scale[a]) == floatBits(scale);
  }
  if (tight) return 0;
  Frame plain = frame;
  plain.gridBytes.clear();
  const RecordErrors errors = recordErrors(plain);
  double steps = 0;
  for (int a = 0; a < 3; ++a) {
    if (frame.scale[a] > 0) steps = std::max(steps, errors.units[a] / frame.scale[a]);
  }
  return steps;
}

std::string fixed(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

}  // namespace

void addExactnessWarnings(const Model& model, std::vector<std::string>& warnings, unsigned threads) {
  size_t corners = 0;
  const size_t centres = pixelCentreCorners(model, corners);
  if (centres > 0) {
    warnings.push_back(std::to_string(centres) + " of " + std::to_string(corners) +
                       " texture points lie at pixel centres; written as whole pixels they move by half a pixel; "
                       "--exact keeps them");
  }
  size_t most = 0, mostPositions = 0, framesWithShared = 0, looseFrames = 0;
  double looseSteps = 0;
  // The frames looked at in blocks on the workers, each block with a table
  // of its own; their figures gathered in frame order.
  struct Figures {
    size_t vertices = 0, positions = 0;
    double steps = 0;
  };
  constexpr size_t kBlock = 16;
  const std::vector<char> used = usedVertices(model);
  const size_t frameCount = model.frames.size();
  runInOrder<std::vector<Figures>>(
      (frameCount + kBlock - 1) / kBlock, threads,
      [&](size_t block) {
        SharedPositions shared(used);
        std::vector<Figures> figures;
        for (size_t f = block * kBlock; f < frameCount && f < (block + 1) * kBlock; ++f) {
          Figures& frame = figures.emplace_back();
          shared.count(model.frames[f], frame.vertices, frame.positions);
          frame.steps = looseGridSteps(model.frames[f]);
        }
        return figures;
      },
      [&](size_t, const std::vector<Figures>& block) {
        for (const Figures& frame : block) {
          if (frame.vertices > 0) ++framesWithShared;
          if (frame.vertices > most) most = frame.vertices, mostPositions = frame.positions;
          // A move of less than a hundredth of a step is below what the
          // text of a position holds.
          if (frame.steps >= 0.01) ++looseFrames, looseSteps = std::max(looseSteps, frame.steps);
        }
        return true;
      });
  const size_t frames = model.frames.size();
  if (most > 0) {
    warnings.push_back(std::to_string(most) + " vertices share their position with another one" +
                       (frames > 1 ? " (in " + std::to_string(framesWithShared) + " of " + std::to_string(frames) +
                                         " frames, at most)"
                                   : "") +
                       "; compiled back they merge into " + std::to_string(mostPositions) +
                       " and lose their own normals; --exact keeps them apart");
  }
  if (looseFrames > 0) {
    warnings.push_back(
        (frames > 1 ? std::to_string(looseFrames) + " of " + std::to_string(frames) +
                          " frames are stored on grids wider than their positions"
                    : std::string("the frame is stored on a grid wider than its positions")) +
        "; compiled back on a tight box the positions move by up to " +
        fixed(looseSteps) + " of a step; --exact keeps the grid");
  }
}

int runExactConversion(const Options& options) {
  const std::string& inputName = options.inputs.front();
  Model model;
  const Result read = readExactFrames(inputName, model);
  if (!read) {
    printDiagnostic(inputName + ": " + read.message());
    return 1;
  }
  size_t index = 0;
  const Result chosen = selectFrame(model, options.frameText, index);
  if (!chosen) {
    printDiagnostic(inputName + ": " + chosen.message());
    return 1;
  }
  const std::string outputName = options.outputName.empty() ? "outscript.txt" : options.outputName;
  std::string reason;
  if (!outputMayReplace(outputName, options.inputs, 1, options.force, reason)) {
    printDiagnostic(reason);
    return 1;
  }
  consoleLine("Writing script file...");
  std::vector<std::string> warnings;
  const std::string text = exactScriptText(model, exactForm(model), &warnings, index);
  for (const std::string& warning : warnings) printDiagnostic(outputName + ": " + warning);
  const Result written = writeFileAtomically(outputName, text);
  if (!written) {
    printDiagnostic("cannot write " + outputName + ": " + written.message());
    return 1;
  }
  return 0;
}
