// The header of an MD2 or MDX file as the checker and the file summary see
// it: every word with its name and position, and the fields both formats
// share, each with the position it came from.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "check/profiles.h"

// ORDER FIELDS: the fields both formats locate their blocks with.
enum HeaderField {
  kSkinWidth,
  kSkinHeight,
  kFrameSize,
  kNumSkins,
  kNumVertices,
  kNumSt,
  kNumTris,
  kNumGlCmds,
  kNumFrames,
  kOfsSkins,
  kOfsSt,
  kOfsTris,
  kOfsFrames,
  kOfsGlCmds,
  kOfsEnd,
  kHeaderFieldCount
};

struct HeaderWord {
  const char* name;
  int32_t position;  // byte offset in the file
  int32_t value;
};

struct ModelHeader {
  ModelFormat format = ModelFormat::kMd2;
  int32_t size = 0;  // bytes of the header
  int32_t ident = 0;
  int32_t version = 0;
  int32_t expectedVersion = 0;
  std::vector<HeaderWord> words;  // every word of the header, in file order
  // Each shared field; position -1 when the format has no such field (MDX
  // files have no st records), its value then 0.
  HeaderWord fields[kHeaderFieldCount] = {};
  int32_t operator[](HeaderField f) const { return fields[f].value; }
  int32_t at(HeaderField f) const { return fields[f].position; }
};

// Reads the header of the file at data[0, size). False when the file does
// not start with "IDP2" or "IDPX" or is shorter than that format's header;
// `format` is set whenever the ident is one of the two.
bool readModelHeader(const unsigned char* data, size_t size, ModelHeader& header);

// The `count` little-endian words from data[start]; the caller makes sure
// they lie inside the file.
std::vector<uint32_t> readWords(const unsigned char* data, int64_t start, int64_t count);

// Bytes of the header of `format`.
int32_t headerSize(ModelFormat format);

// The ident as its four characters: "IDP2", "IDPX".
const char* identText(ModelFormat format);
