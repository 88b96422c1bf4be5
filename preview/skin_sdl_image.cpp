// Skin images through SDL2_image, loaded when the first skin is read.
//
// The reader was chosen among Debian's image libraries that read PCX
// (Quake II's skin format): SDL2_image reads PCX, TGA, PNG and BMP with
// small loaders of its own (PNG through libpng) and is actively
// maintained; FreeImage and DevIL read them too but their upstreams have
// stopped releasing (FreeImage's loaders carry a long list of open
// security reports), GraphicsMagick pulls in Ghostscript and dozens of
// other packages, and stb_image has no PCX loader. SDL2_image needs SDL2,
// whose shared library loads some 60 others (X11, Wayland, PulseAudio);
// linked in, that would add about 10 ms to the start of every run, so the
// library is opened only by a run that reads a skin.
#include <SDL2/SDL_image.h>

#include <cstring>

#include "platform/shared_library.h"
#include "preview/picture_files.h"

namespace {

struct SdlImage {
  SharedLibrary library;
  bool loaded = false;
  std::string failure;
  SDL_RWops* (*fromMemory)(const void*, int) = nullptr;
  SDL_Surface* (*loadTyped)(SDL_RWops*, int, const char*) = nullptr;
  SDL_Surface* (*convert)(SDL_Surface*, Uint32, Uint32) = nullptr;
  void (*freeSurface)(SDL_Surface*) = nullptr;
  const char* (*lastError)() = nullptr;
};

template <typename F>
bool bind(const SharedLibrary& library, const char* name, F& function) {
  function = reinterpret_cast<F>(library.find(name));
  return function != nullptr;
}

SdlImage* reader(std::string* reason) {
  static SdlImage sdl;
  static bool tried = false;
  if (!tried) {
    tried = true;
    const std::string name = "libSDL2_image-2.0.so.0";
    if (!sdl.library.open(name, &sdl.failure)) {
      sdl.failure = "cannot load the image reader: " + sdl.failure;
    } else if (!bind(sdl.library, "SDL_RWFromConstMem", sdl.fromMemory) ||
               !bind(sdl.library, "IMG_LoadTyped_RW", sdl.loadTyped) ||
               !bind(sdl.library, "SDL_ConvertSurfaceFormat", sdl.convert) ||
               !bind(sdl.library, "SDL_FreeSurface", sdl.freeSurface) ||
               !bind(sdl.library, "SDL_GetError", sdl.lastError)) {
      sdl.failure = "the image reader " + name + " lacks a function it should have";
    } else {
      sdl.loaded = true;
    }
  }
  if (!sdl.loaded && reason) *reason = sdl.failure;
  return sdl.loaded ? &sdl : nullptr;
}

}  // namespace

bool skinReadingBuiltIn() { return true; }

bool decodeImage(const std::string& bytes, const std::string& extension, Image& image, std::string* reason) {
  SdlImage* sdl = reader(reason);
  if (!sdl) return false;
  auto fail = [&](const std::string& what) {
    if (reason) *reason = what + ": " + sdl->lastError();
    return false;
  };
  if (bytes.size() > size_t(1) << 30) {
    if (reason) *reason = "the file is too large for a skin";
    return false;
  }
  SDL_RWops* source = sdl->fromMemory(bytes.data(), int(bytes.size()));
  if (!source) return fail("cannot read the image");
  // The type names the loader for formats without a signature (TGA); the
  // others are recognised by their first bytes whatever it says.
  SDL_Surface* decoded = sdl->loadTyped(source, 1, extension.c_str());
  if (!decoded) return fail("not an image that can be read");
  SDL_Surface* rgba = sdl->convert(decoded, SDL_PIXELFORMAT_RGBA32, 0);
  sdl->freeSurface(decoded);
  if (!rgba) return fail("cannot convert the image");
  image = Image(rgba->w, rgba->h);
  const auto* rows = static_cast<const unsigned char*>(rgba->pixels);
  for (int y = 0; y < rgba->h; ++y)
    std::memcpy(&image.pixels[size_t(y) * size_t(rgba->w) * 4], rows + size_t(y) * size_t(rgba->pitch),
                size_t(rgba->w) * 4);
  sdl->freeSurface(rgba);
  return true;
}
