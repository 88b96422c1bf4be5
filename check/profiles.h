// The engines a model is checked against: for each, the limits it puts on a
// file and what it does with a file beyond them (refuses or crashes: an
// error; tolerates: a warning).
#pragma once
#include <cstdint>
#include <string_view>

enum class Severity { kWarning, kError };

enum class ModelFormat { kMd2, kMdx };

// A range a header count or size must lie in. `min` 0 and `max` 0 mean no
// bound on that side; `effect` says what the engine does with a file
// outside it, for the finding's message.
struct Limit {
  int32_t min = 0;
  int32_t max = 0;
  Severity severity = Severity::kError;
  const char* effect = "";
};

// ORDER PROFILES: one row per engine in profiles.cpp.
struct Profile {
  std::string_view name;
  ModelFormat format;  // the ident and version the engine loads
  Limit vertices;
  Limit texCoords;  // st records
  Limit triangles;
  Limit frames;
  Limit skins;
  Limit skinWidth;
  Limit skinHeight;
  Limit glWords;        // min 1: the engine draws from the GL list
  Limit splitVertices;  // vertices once each is split on its texture coordinates
  bool alignedBlocks;   // every block must start on a 4-byte boundary
  // What the engine does with bad indices and GL lists, each as a severity
  // and a short text for the message.
  Severity triangleIndex;
  const char* triangleIndexEffect;
  Severity glList;  // counts past the list, vertex indices out of range
  const char* glListEffect;
  Severity glListEnd;  // no 0 word after the last command
  Severity normalIndex;
  const char* normalIndexEffect;
};

// The profile called `name`, or null.
const Profile* findProfile(std::string_view name);

// The default: the original Quake II engine.
const Profile& defaultProfile();

// The profile for files of `format` when none is chosen: the default for
// MD2 files, "mdx" for MDX files.
const Profile& defaultProfileFor(ModelFormat format);

// Profile names in table order, separated by ", ", for messages and help.
std::string_view profileNames();
