// The header word tables and the header codec built on them.
#include "formats/md2_layout.h"

// Describes each header as a table of member pointers, so that one loop reads and one loop writes
// either format. The public functions pick the table for their header type, and frameLayout then
// copies the fields that frame loading needs into one common struct. The tables hold the file
// positions: an entry's index times 4 is its byte offset.
#define MD2_WORD(name) HeaderEntry<Md2Header> { #name, &Md2Header::name }
#define MDX_WORD(name) HeaderEntry<MdxHeader> { #name, &MdxHeader::name }

// Order matters here, not in the struct. numFrames is entry 10, so byte 40, while in the MDX table
// it is entry 9, byte 36. Swapping two entries would move both reading and writing, so a round
// trip would still agree.
const std::array<HeaderEntry<Md2Header>, 17> kMd2HeaderWords = {
    MD2_WORD(ident),       MD2_WORD(version),  MD2_WORD(skinWidth), MD2_WORD(skinHeight), MD2_WORD(frameSize),
    MD2_WORD(numSkins),    MD2_WORD(numVertices), MD2_WORD(numSt),  MD2_WORD(numTris),    MD2_WORD(numGlCmds),
    MD2_WORD(numFrames),   MD2_WORD(ofsSkins), MD2_WORD(ofsSt),     MD2_WORD(ofsTris),    MD2_WORD(ofsFrames),
    MD2_WORD(ofsGlCmds),   MD2_WORD(ofsEnd)};

const std::array<HeaderEntry<MdxHeader>, 23> kMdxHeaderWords = {
    MDX_WORD(ident),         MDX_WORD(version),       MDX_WORD(skinWidth),     MDX_WORD(skinHeight),
    MDX_WORD(frameSize),     MDX_WORD(numSkins),      MDX_WORD(numVertices),   MDX_WORD(numTris),
    MDX_WORD(numGlCmds),     MDX_WORD(numFrames),     MDX_WORD(numSfxDefines), MDX_WORD(numSfxEntries),
    MDX_WORD(numSubObjects), MDX_WORD(ofsSkins),      MDX_WORD(ofsTris),       MDX_WORD(ofsFrames),
    MDX_WORD(ofsGlCmds),     MDX_WORD(ofsVertexInfo), MDX_WORD(ofsSfxDefines), MDX_WORD(ofsSfxEntries),
    MDX_WORD(ofsBBoxFrames), MDX_WORD(ofsDummyEnd),   MDX_WORD(ofsEnd)};

#undef MD2_WORD
#undef MDX_WORD

// 17 words of 4 bytes make 68, and 23 make 92; a field added to a struct alone stops the build
// here.
static_assert(sizeof(Md2Header) == kMd2HeaderSize, "one field per MD2 header word");
static_assert(sizeof(MdxHeader) == kMdxHeaderSize, "one field per MDX header word");

namespace {

template <typename Header, size_t N>
Header readWords(const ByteReader& bytes, const std::array<HeaderEntry<Header>, N>& words) {
  Header header;
  // The offset counts from the start of the reader's bytes, so the reader must begin at the
  // header.
  for (size_t i = 0; i < N; ++i) header.*words[i].field = bytes.i32(4 * i);
  return header;
}

template <typename Header, size_t N>
void writeWords(ByteWriter& out, const Header& header, const std::array<HeaderEntry<Header>, N>& words) {
  // Words are appended without an offset, so the header lands at byte 0 only if the output is
  // still empty.
  for (const HeaderEntry<Header>& word : words) out.i32(header.*word.field);
}

// The fields both headers name alike.
template <typename Header>
FrameLayout sharedLayout(const Header& h) {
  // Copying by field name hides the differing offsets of the two formats.
  FrameLayout layout;
  layout.skinWidth = h.skinWidth;
  layout.skinHeight = h.skinHeight;
  layout.frameSize = h.frameSize;
  layout.numSkins = h.numSkins;
  layout.numVertices = h.numVertices;
  layout.numGlCmds = h.numGlCmds;
  layout.numFrames = h.numFrames;
  layout.ofsSkins = h.ofsSkins;
  layout.ofsFrames = h.ofsFrames;
  layout.ofsGlCmds = h.ofsGlCmds;
  return layout;
}

}  // namespace

Md2Header readMd2Header(const ByteReader& bytes) { return readWords(bytes, kMd2HeaderWords); }
MdxHeader readMdxHeader(const ByteReader& bytes) { return readWords(bytes, kMdxHeaderWords); }
void writeHeader(ByteWriter& out, const Md2Header& header) { writeWords(out, header, kMd2HeaderWords); }
void writeHeader(ByteWriter& out, const MdxHeader& header) { writeWords(out, header, kMdxHeaderWords); }
FrameLayout frameLayout(const Md2Header& header) {
  FrameLayout layout = sharedLayout(header);
  layout.numSt = header.numSt;
  layout.numTris = header.numTris;
  layout.ofsSt = header.ofsSt;
  layout.ofsTris = header.ofsTris;
  return layout;
}
// The st and triangle fields stay 0 for MDX, even though its header has numTris and ofsTris.
FrameLayout frameLayout(const MdxHeader& header) { return sharedLayout(header); }
