/*
 * Builds one temporary content root per process on first request and points the engine's shared
 * settings at it. Writes fetch the root the same way, so a target may write before asking for it.
 */
#include "tests/fuzz/fuzz_content.h"

#include <SDL.h>
#include <SDL_image.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "engine/base/fault.h"
#include "engine/base/log.h"
#include "engine/files/content_paths.h"

namespace fuzzing {
namespace {

// The texture name must match the picture makeRoot saves beside this file.
const char kEmitter[] =
    "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict>\n"
    "<key>textureFileName</key><string>p.png</string>\n"
    "<key>maxParticles</key><integer>20</integer>\n"
    "<key>duration</key><real>-1</real>\n"
    "<key>emissionRate</key><real>60</real>\n"
    "<key>particleLifespan</key><real>0.5</real>\n"
    "</dict></plist>\n";

std::string makeRoot() {
  // A writable array, since mkdtemp replaces the X's in place.
  char templ[] = "/tmp/coral-fuzz-XXXXXX";
  if (!mkdtemp(templ)) std::abort();
  const std::string root = std::string(templ) + "/";
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s || IMG_SavePNG(s, (root + "p.png").c_str()) != 0) std::abort();
  SDL_FreeSurface(s);
  std::ofstream(root + "e.plist") << kEmitter;
  eng::ContentPaths::instance().setRoot(root);
  eng::ContentPaths::instance().setWritableDir(root + "w/");
  eng::setLogToStderr(false);
  eng::throwOnContentFault();
  return root;
}

}  // namespace

const std::string& contentRoot() {
  static const std::string root = makeRoot();
  return root;
}

void writeContent(const std::string& name, const char* bytes, std::size_t size) {
  // Truncates, so a 3-byte input written over a 10-byte one leaves no old tail.
  std::FILE* f = std::fopen((contentRoot() + name).c_str(), "wb");
  // Buffered bytes may fail to reach the disk only at fclose, so its result counts too; an empty
  // input passes, as 0 equals size.
  if (!f || std::fwrite(bytes, 1, size, f) != size || std::fclose(f) != 0) std::abort();
}

}  // namespace fuzzing
