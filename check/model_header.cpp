// Decoding the MD2 and MDX headers word by word.
#include "check/model_header.h"

#include <algorithm>

#include "formats/md2_layout.h"
#include "formats/mdx_reader.h"

namespace {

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
  for (int32_t w = 0; w < header.size / 4; ++w) {
    const char* name = mdx ? kMdxHeaderWords[w].name : kMd2HeaderWords[w].name;
    header.words.push_back({name, 4 * w, bytes.i32(4 * w)});
  }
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
