// Decoding the MD2 and MDX headers word by word.
#include "check/model_header.h"

#include <algorithm>
#include <iterator>

#include "formats/md2_layout.h"
#include "formats/mdx_reader.h"

namespace {

// The MDX header: 23 words. Its first five and its counts and offsets of
// skins, triangles, frames and GL commands match the MD2 fields in role;
// it has no st records (texture coordinates live in the GL list), and it
// adds sound effects, sub-objects and their bounding boxes.
const char* const kMdxWordNames[] = {
    "ident",         "version",        "skinWidth",     "skinHeight",    "frameSize",
    "numSkins",      "numVertices",    "numTris",       "numGlCmds",     "numFrames",
    "numSfxDefines", "numSfxEntries",  "numSubObjects", "ofsSkins",      "ofsTris",
    "ofsFrames",     "ofsGlCmds",      "ofsVertexInfo", "ofsSfxDefines", "ofsSfxEntries",
    "ofsBBoxFrames", "ofsDummyEnd",    "ofsEnd"};
static_assert(std::size(kMdxWordNames) * 4 == kMdxHeaderSize, "one name per MDX header word");

const char* const kMd2WordNames[] = {
    "ident",     "version",  "skinWidth", "skinHeight", "frameSize", "numSkins",
    "numVertices", "numSt",  "numTris",   "numGlCmds",  "numFrames", "ofsSkins",
    "ofsSt",     "ofsTris",  "ofsFrames", "ofsGlCmds",  "ofsEnd"};
static_assert(std::size(kMd2WordNames) * 4 == kMd2HeaderSize, "one name per MD2 header word");

// ORDER FIELDS: the header word of each shared field, -1 when absent.
constexpr int kMd2FieldWords[kHeaderFieldCount] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
constexpr int kMdxFieldWords[kHeaderFieldCount] = {2, 3, 4, 5, 6, -1, 7, 8, 9, 13, -1, 14, 15, 16, 22};

}  // namespace

int32_t headerSize(ModelFormat format) { return format == ModelFormat::kMdx ? kMdxHeaderSize : kMd2HeaderSize; }

const char* identText(ModelFormat format) { return format == ModelFormat::kMdx ? "IDPX" : "IDP2"; }

bool readModelHeader(const unsigned char* data, size_t size, ModelHeader& header) {
  const ByteReader bytes(data, size);
  header = ModelHeader{};
  header.ident = size >= 4 ? bytes.i32(0) : 0;
  if (header.ident == kMd2Ident) {
    header.format = ModelFormat::kMd2;
    header.expectedVersion = kMd2Version;
  } else if (header.ident == kMdxIdent) {
    header.format = ModelFormat::kMdx;
    header.expectedVersion = kMdxVersion;
  } else {
    return false;
  }
  header.size = headerSize(header.format);
  if (size < static_cast<size_t>(header.size)) return false;
  const bool mdx = header.format == ModelFormat::kMdx;
  const char* const* names = mdx ? kMdxWordNames : kMd2WordNames;
  for (int32_t w = 0; w < header.size / 4; ++w) header.words.push_back({names[w], 4 * w, bytes.i32(4 * w)});
  header.version = header.words[1].value;
  const int* fieldWords = mdx ? kMdxFieldWords : kMd2FieldWords;
  for (int f = 0; f < kHeaderFieldCount; ++f) {
    header.fields[f] = fieldWords[f] < 0 ? HeaderWord{"", -1, 0} : header.words[fieldWords[f]];
  }
  return true;
}

std::vector<uint32_t> readWords(const unsigned char* data, int64_t start, int64_t count) {
  std::vector<uint32_t> words(static_cast<size_t>(std::max<int64_t>(count, 0)));
  if (words.empty()) return words;
  const ByteReader bytes(data + start, words.size() * 4);
  for (size_t i = 0; i < words.size(); ++i) words[i] = bytes.u32(4 * i);
  return words;
}
