// The engine profiles: one table row per engine, every limit in one place.
// Beside each rule stands the engine code it follows, so that a later
// release of an engine can be compared with its row rule by rule.
#include "check/profiles.h"

#include <string>

namespace {

constexpr Effect kNote = Effect::kNote;
constexpr Effect kMisdraws = Effect::kMisdraws;
constexpr Effect kRefuses = Effect::kRefuses;
constexpr Effect kCrashes = Effect::kCrashes;

Limit atLeast(int64_t min, Rule below) { return {min, Limit::kNoMax, below, {}}; }
Limit atMost(int64_t max, Rule above) { return {Limit::kNoMin, max, {}, above}; }
Limit between(int64_t min, int64_t max, Rule below, Rule above) { return {min, max, below, above}; }

// The rules the original renderers and Yamagi Quake II share: both copy the
// file into a block of ofsEnd bytes with the same loader, and draw with
// renderers of the same tables.
void idHeaderRules(Profile& p) {
  // ref_gl/gl_model.c Mod_LoadAliasModel: `if (pheader->num_xyz <= 0)`
  // "has no vertices", `if (pheader->num_xyz > MAX_VERTS)` "has too many
  // vertices" (MAX_VERTS 2048, qcommon/qfiles.h).
  p.vertices = between(1, 2048, {kRefuses, "refuses it, \"has no vertices\""},
                       {kRefuses, "refuses it, \"has too many vertices\", MAX_VERTS 2048"});
  // Mod_LoadAliasModel: `num_st <= 0`, `num_tris <= 0`, `num_frames <= 0`.
  // No code reads MAX_TRIANGLES or MAX_FRAMES: there is no upper bound but
  // the memory the model is copied into.
  p.texCoords = atLeast(1, {kRefuses, "refuses it, \"has no st vertices\""});
  p.triangles = atLeast(1, {kRefuses, "refuses it, \"has no triangles\""});
  p.frames = atLeast(1, {kRefuses, "refuses it, \"has no frames\""});
  // Mod_LoadAliasModel copies `num_skins * MAX_SKINNAME` bytes and fills
  // mod->skins[MAX_MD2SKINS] (qcommon/qfiles.h: 32) without a check.
  p.skins = between(0, 32, {kCrashes, "copies a negative number of names, a huge copy"},
                    {kCrashes, "writes past the end of its table of 32 skins, MAX_MD2SKINS"});
  // Mod_LoadAliasModel: `for (i=0 ; i<pheader->num_glcmds ; i++)` copies
  // the words; gl_mesh.c GL_DrawAliasFrameLerp ignores num_glcmds and
  // draws until a 0 word, and the words never copied are zero.
  p.glWords = atLeast(1, {kMisdraws, "copies no GL command word, so its GL renderer draws nothing"});
  // Mod_LoadAliasModel: `if (pheader->skinheight > MAX_LBM_HEIGHT)` (480,
  // a signed comparison) is the only use of the skin size.
  p.skinWidth = atLeast(0, {kMisdraws, "never uses the header's skin width"});
  p.skinHeight = between(0, 480, {kMisdraws, "never uses the header's skin height"},
                         {kRefuses, "refuses it, \"has a skin taller than 480\", MAX_LBM_HEIGHT"});
  // Mod_LoadAliasModel: frame i is read and written at `ofs_frames + i *
  // framesize`; a larger frameSize is only a stride.
  p.frameSizeShort = {kNote, "reads frames that overlap"};
}

// How the shared loader copies the file into the model's memory.
void idCopyRules(Profile& p) {
  // Every block is copied from the file at its offset into the model's
  // memory at the same offset: one over the header writes the bytes the
  // header copy already holds there.
  p.blockBeforeFile = {kCrashes, "reads before the start of the file"};
  p.blockPastFile = {kCrashes, "reads past the end of the file"};
  p.blockOverlap = {kNote, "reads the same bytes as both"};
  // Mod_LoadAliasModel: `pheader = Hunk_Alloc (LittleLong(pinmodel->ofs_end))`
  // then copies the 68-byte header and every block into it.
  p.memory = ModelMemory::kEndOffset;
  p.endNegative = {kCrashes, "allocates a block of ofsEnd bytes and copies the 68-byte header past it"};
  p.endBeforeHeader = {kCrashes, "allocates a block of ofsEnd bytes and copies the 68-byte header past it"};
  p.copyPastEnd = {kCrashes, "allocates a block of ofsEnd bytes and copies the block past its end"};
}

// The skin lookup, and the renderers' tables the file's indices reach.
void idDrawRules(Profile& p) {
  // Mod_LoadAliasModel copies the names into the zero-filled model memory
  // and looks each up with GL_FindImage: one without its zero runs into
  // the next bytes and names no skin that exists.
  p.skinNameEnd = {kMisdraws, "copies it into zero-filled memory and finds no such skin"};
  // ref_gl never reads the triangle list. ref_soft/r_alias.c
  // R_AliasDrawModel: `finalvert_t finalverts[MAXALIASVERTS +
  // ((CACHE_SIZE - 1) / sizeof(finalvert_t)) + 3]` on the stack, 2003
  // entries of which the cache-aligned pointer leaves 2002; the triangle
  // rasteriser indexes it with index_xyz unchecked.
  p.triangleIndex = {kMisdraws, "ref_soft draws a stale entry of its vertex table"};
  p.triangleTable = 2002;
  p.triangleIndexOutside = {kCrashes, "ref_soft reads outside its stack table of 2003 vertices"};
  // r_alias.c R_AliasPreparePoints: `pstverts[ptri->index_st[0]]`, read
  // from the model's memory unchecked.
  p.triangleTexCoord = {kMisdraws, "ref_soft reads another part of the model as its texture coordinate"};
  p.triangleTexCoordOutside = {kCrashes, "ref_soft reads outside the model's memory"};
  // gl_mesh.c GL_DrawAliasFrameLerp lights each vertex with
  // `r_avertexnormals[verts[i].lightnormalindex]`, a table of 162.
  p.normalIndex = {kCrashes, "reads past r_avertexnormals, its normal table of 162"};
  // gl_mesh.c: `static vec4_t s_lerped[MAX_VERTS]` (2048), indexed by the
  // GL command's vertex unchecked; entries past numVertices are stale.
  p.glIndex = {kMisdraws, "its GL renderer draws a stale entry of its table of 2048 vertices"};
  p.glTable = 2048;
  p.glIndexOutside = {kCrashes, "its GL renderer reads outside its table of 2048 vertices, s_lerped"};
  // GL_DrawAliasFrameLerp: `count = *order++; if (!count) break;` walks
  // the copied words until a 0 word.
  p.glCount = {kMisdraws, "draws on into words never copied, zero, so part of the model is missing"};
  p.glEnd = {kMisdraws, "draws on to the first 0 word after the list"};
}

Profile idLoader(const char* name) {
  Profile p;
  p.name = name;
  idHeaderRules(p);
  idCopyRules(p);
  idDrawRules(p);
  return p;
}

Profile quake2() {
  // id Software's Quake II (ref_gl, ref_soft, linux/q_shlinux.c).
  Profile p = idLoader("quake2");
  // ref_soft/r_local.h MAXALIASVERTS 2000; the stack table above holds 2002
  // usable entries, so 2003 vertices or more overrun it, whatever ref_gl
  // accepts.
  p.drawnVertices = atMost(2002, {kCrashes, "ref_soft overruns its stack table of 2003 vertices, MAXALIASVERTS 2000"});
  // ref_gl/gl_model.c Mod_ForName: `Hunk_Begin (0x200000)` for an alias
  // model; linux/q_shlinux.c Hunk_Alloc rounds to 32 bytes and stops with
  // "Hunk_Alloc overflow" past it.
  p.memoryCap = 0x200000;
  p.memoryTooLarge = {kRefuses, "stops, \"Hunk_Alloc overflow\", a model takes at most 2 MiB"};
  return p;
}

Profile yquake2() {
  // Yamagi Quake II, src/client/refresh/files/models.c Mod_LoadMD2, and
  // its gl1, gl3 and soft renderers.
  Profile p = idLoader("yquake2");
  // models.c line 80 `num_xyz <= 0`, line 87 `num_xyz > MAX_VERTS`.
  p.vertices.below.does = "refuses it, \"has no vertices\"";
  p.vertices.above.does = "refuses it, \"has too many vertices\"";
  // models.c lines 115-120: `pheader->num_skins = MAX_MD2SKINS` with a
  // message; only the first 32 are copied and looked up (line 190).
  p.skins.above = {kMisdraws, "reads the first 32 and ignores the rest"};
  p.skinsRead = 32;
  // models.c line 59: `if (ofs_end < 0 || ofs_end > modfilelen)` refuses;
  // line 66: `Hunk_Begin(modfilelen)`, so no cap but the file's size.
  p.endNegative = {kRefuses, "refuses it, \"file size too small\""};
  p.endPastFile = {kRefuses, "refuses it, \"file size too small\""};
  // gl1/gl1_buffer.c R_SetBufferIndices(GLenum, GLuint vertices_num):
  // `for (i = 0; i < vertices_num-2; i++)` writes gl_buf.idx, and for one
  // corner the unsigned count wraps; a command of more vertices than
  // MAX_VERTICES (16384) overruns the vertex buffer after its flush.
  p.glOneCorner = {kCrashes, "gl1 takes vertices_num - 2 indices, which wraps, and writes past its index buffer"};
  p.glMaxCorners = 16384;
  p.glTooLong = {kCrashes, "gl1 writes past its vertex buffer of 16384 entries"};
  return p;
}

// Q2PRO's header checks: counts, sizes and alignment.
void q2proHeaderRules(Profile& p) {
  // Line 346: `num_tris < 1 || num_st < 3 || num_xyz < 3 || num_frames < 1`
  // loads MOD_EMPTY, which draws nothing.
  p.emptyModel = {kMisdraws, "loads it as an empty model that draws nothing"};
  // Lines 268-272 (MOD_ValidateMD2): the counts; TESS_MAX_INDICES / 3 is
  // 6144 triangles, MD2_MAX_VERTS 2048, MD2_MAX_FRAMES 1024,
  // MD2_MAX_SKINS 32.
  p.triangles = atMost(6144, {kRefuses, "refuses it, \"Too many tris\""});
  p.vertices = atMost(2048, {kRefuses, "refuses it, \"Too many xyz\""});
  p.frames = atMost(1024, {kRefuses, "refuses it, \"Too many frames\""});
  p.skins = atMost(32, {kRefuses, "refuses it, \"Too many skins\""});
  // Lines 287-288: `skinwidth >= 1 && skinwidth <= MAX_TEXTURE_SIZE`.
  p.skinWidth = between(1, 8192, {kRefuses, "refuses it, \"Bad skin width\""},
                        {kRefuses, "refuses it, \"Bad skin width\""});
  p.skinHeight = between(1, 8192, {kRefuses, "refuses it, \"Bad skin height\""},
                         {kRefuses, "refuses it, \"Bad skin height\""});
  // Lines 274-275: at least the record (sizeof(dmd2frame_t) + (num_xyz -
  // 1) * 4), at most MD2_MAX_FRAMESIZE (8232).
  p.frameSizeShort = {kRefuses, "refuses it, \"Too small frame size\""};
  p.frameSizeLong = {kRefuses, "refuses it, \"Too big frame size\""};
  p.frameSizeMax = 8232;
  // Lines 282-285: "Odd tris offset", "Odd st offset", "Odd frames
  // offset", "Odd frame size"; nothing for skins.
  p.alignSt = 2;
  p.alignTris = 2;
  p.alignFrames = 4;
  p.alignFrameSize = 4;
  p.misaligned = {kRefuses, "refuses it"};
}

// Q2PRO's blocks, memory, names and indices.
void q2proDataRules(Profile& p) {
  // Lines 277-280: `ofs + count * size <= length` in 64 bits for the
  // triangles, st, frames and skins, the skins even when there are none.
  p.blockBeforeFile = {kRefuses, "refuses it, a negative offset is a huge one"};
  p.blockPastFile = {kRefuses, "refuses it, \"Bad ... offset\""};
  p.blockOverlap = {kNote, "reads the same bytes as both"};
  p.readsGlList = false;
  p.placesEmptyBlocks = true;
  // gl.h MOD_MAXSIZE_GPU: the model's memory, its vertices per frame,
  // texture coordinates, indices and frames, must fit 16 MiB.
  p.memoryCap = 16 << 20;
  p.memoryTooLarge = {kRefuses, "refuses it, MOD_MAXSIZE_GPU gives a model 16 MiB"};
  // Line 447: `if (!Q_memccpy(skinname, src_skin, 0, ...))` returns
  // Q_ERR_STRING_TRUNCATED.
  p.skinNameEnd = {kRefuses, "refuses it, the name is cut"};
  // Line 367: a triangle with an index past numVertices or numSt (read as
  // uint16_t) is dropped; lines 380-381 "Too few valid indices".
  p.triangleIndex = {kMisdraws, "drops the triangle"};
  p.triangleTexCoord = {kMisdraws, "drops the triangle"};
  p.noValidTriangle = {kRefuses, "refuses it, \"Too few valid indices\""};
  // Line 410: the vertices once split on texture coordinates, at most
  // TESS_MAX_VERTICES (6144), "Too many verts".
  p.splitVertices = atMost(6144, {kRefuses, "refuses it, \"Too many verts\""});
  // Line 488: `if (val >= NUMVERTEXNORMALS)` gives a zero normal.
  p.normalIndex = {kMisdraws, "draws it with a zero normal"};
}


Profile q2pro() {
  // Q2PRO, src/refresh/models.c MOD_LoadMD2 and MOD_ValidateMD2 (line
  // numbers of that file), inc/format/md2.h (every header word uint32_t),
  // src/refresh/gl.h. It draws from the triangle list and never reads the
  // GL commands nor ofsEnd.
  Profile p;
  p.name = "q2pro";
  p.unsignedHeader = true;
  q2proHeaderRules(p);
  q2proDataRules(p);
  return p;
}

Profile mdx() {
  // Kingpin's MDX files: the structural checks alone, every fault an error
  // but an ofsEnd short of the file.
  Profile p;
  p.name = "mdx";
  p.format = ModelFormat::kMdx;
  const Rule negative{kCrashes, "takes it as a count"};
  p.vertices = atLeast(0, negative);
  p.triangles = atLeast(0, negative);
  p.frames = atLeast(0, negative);
  p.skins = atLeast(0, negative);
  p.glWords = atLeast(0, negative);
  p.skinWidth = atLeast(0, {kCrashes, "takes it as a size"});
  p.skinHeight = atLeast(0, {kCrashes, "takes it as a size"});
  p.frameSizeShort = {kCrashes, "reads each frame at the wrong place"};
  p.frameSizeLong = {kCrashes, "reads each frame at the wrong place"};
  p.blockBeforeFile = {kCrashes, "reads before the start of the file"};
  p.blockOverHeader = {kCrashes, "reads the header as records"};
  p.blockPastFile = {kCrashes, "reads past the end of the file"};
  p.blockOverlap = {kNote, "reads the same bytes as both"};
  p.endPastFile = {kCrashes, "reads past the end of the file"};
  p.endShortOfFile = {kNote, "the file holds more"};
  p.skinNameEnd = {kCrashes, "reads past it"};
  p.triangleIndex = {kCrashes, "reads past the vertices"};
  p.triangleTexCoord = {kCrashes, "reads past the texture coordinates"};
  p.normalIndex = {kCrashes, "reads past the normal table"};
  p.glIndex = {kCrashes, "reads past the vertices"};
  p.glCount = {kCrashes, "reads past the list"};
  p.glEnd = {kCrashes, "reads past the list"};
  return p;
}

// ORDER PROFILES
const Profile kProfiles[] = {quake2(), yquake2(), q2pro(), mdx()};

}  // namespace

Severity severityOf(Effect effect) {
  return effect == Effect::kRefuses || effect == Effect::kCrashes ? Severity::kError : Severity::kWarning;
}

const Profile* findProfile(std::string_view name) {
  for (const Profile& p : kProfiles) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

const Profile& defaultProfile() { return kProfiles[0]; }

const Profile& defaultProfileFor(ModelFormat format) {
  return format == ModelFormat::kMdx ? *findProfile("mdx") : defaultProfile();
}

const Profile* profilesBegin() { return kProfiles; }
const Profile* profilesEnd() { return kProfiles + sizeof kProfiles / sizeof kProfiles[0]; }

std::string_view profileNames() {
  static const std::string names = [] {
    std::string text;
    for (const Profile& p : kProfiles) text += (text.empty() ? "" : ", ") + std::string(p.name);
    return text;
  }();
  return names;
}
