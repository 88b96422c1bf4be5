// Decoding the MD2 and MDX headers word by word.
#include "check/model_header.h"

#include <algorithm>

#include "formats/md2_layout.h"

namespace {

// ORDER FIELDS: each shared field as the codec names it in either header;
// MDX files have no st records.
struct SharedField {
  int32_t Md2Header::*md2;
  int32_t MdxHeader::*mdx;  // null when the MDX header has no such field
};
// Row order is the index order of ModelHeader::fields, so moving a row changes which field each
// index means. The two null entries are the st count and offset.
const SharedField kSharedFields[kHeaderFieldCount] = {
    {&Md2Header::skinWidth, &MdxHeader::skinWidth},     {&Md2Header::skinHeight, &MdxHeader::skinHeight},
    {&Md2Header::frameSize, &MdxHeader::frameSize},     {&Md2Header::numSkins, &MdxHeader::numSkins},
    {&Md2Header::numVertices, &MdxHeader::numVertices}, {&Md2Header::numSt, nullptr},
    {&Md2Header::numTris, &MdxHeader::numTris},         {&Md2Header::numGlCmds, &MdxHeader::numGlCmds},
    {&Md2Header::numFrames, &MdxHeader::numFrames},     {&Md2Header::ofsSkins, &MdxHeader::ofsSkins},
    {&Md2Header::ofsSt, nullptr},                       {&Md2Header::ofsTris, &MdxHeader::ofsTris},
    {&Md2Header::ofsFrames, &MdxHeader::ofsFrames},     {&Md2Header::ofsGlCmds, &MdxHeader::ofsGlCmds},
    {&Md2Header::ofsEnd, &MdxHeader::ofsEnd},
};

// The word of `table` that holds `field`, or -1.
template <typename Header, size_t N>
int wordOf(const std::array<HeaderEntry<Header>, N>& table, int32_t Header::*field) {
  for (size_t w = 0; w < N; ++w) {
    // The null test keeps a field the format lacks from matching a table word whose own member
    // pointer is null.
    if (field && table[w].field == field) return static_cast<int>(w);
  }
  return -1;
}

// `member` picks the column of kSharedFields that fits Header. Words are appended, so
// `header.words` must arrive empty for index w to be word w.
template <typename Header, size_t N>
void readHeaderWords(const ByteReader& bytes, const std::array<HeaderEntry<Header>, N>& table,
               int32_t Header::*SharedField::*member, ModelHeader& header) {
  for (size_t w = 0; w < N; ++w) {
    // Words are four bytes each, so word 5 sits at byte 20.
    const int32_t at = static_cast<int32_t>(4 * w);
    header.words.push_back({table[w].name, at, bytes.i32(static_cast<size_t>(at))});
  }
  for (int f = 0; f < kHeaderFieldCount; ++f) {
    const int w = wordOf(table, kSharedFields[f].*member);
    // An absent field gets offset -1, which tells it apart from a stored value of 0.
    header.fields[f] = w < 0 ? HeaderWord{"", -1, 0} : header.words[static_cast<size_t>(w)];
  }
}

}  // namespace

int32_t headerSize(ModelFormat format) { return format == ModelFormat::kMdx ? kMdxHeaderSize : kMd2HeaderSize; }

const char* identText(ModelFormat format) { return format == ModelFormat::kMdx ? "IDPX" : "IDP2"; }

// On false, `ident` is still set, and a file too short for its header also keeps its format,
// expected version and size; `words` stays empty.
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
  // Must precede readHeaderWords, which does not compare its offsets with the file size.
  if (size < static_cast<size_t>(header.size)) return false;
  if (header.format == ModelFormat::kMdx) {
    readHeaderWords(bytes, kMdxHeaderWords, &SharedField::mdx, header);
  } else {
    readHeaderWords(bytes, kMd2HeaderWords, &SharedField::md2, header);
  }
  // Stored without comparing it to `expectedVersion`; a mismatch still returns true.
  header.version = header.words[1].value;
  return true;
}

// The caller must ensure that 4 * count bytes from `start` lie inside `data`: start 68 and count 3
// read bytes 68 to 79.
std::vector<uint32_t> readWords(const unsigned char* data, int64_t start, int64_t count) {
  std::vector<uint32_t> words(static_cast<size_t>(std::max<int64_t>(count, 0)));
  // A zero or negative count returns here, before `start` is used.
  if (words.empty()) return words;
  const ByteReader bytes(data + start, words.size() * 4);
  for (size_t i = 0; i < words.size(); ++i) words[i] = bytes.u32(4 * i);
  return words;
}
