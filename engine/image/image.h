// Decoded pictures and the cache that holds them.
//
// Pictures (PNG and JPEG) are decoded into 32-bit RGBA surfaces, on every
// backend, so content sizes and bounding boxes are the real ones in headless
// runs too: the PNGs the game ships (8-bit RGB or RGBA) by the quick decoder
// of png_decode.h, everything else by SDL2_image. Renderers upload them on first use and key
// their textures by `id()`.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/geometry.h"

struct SDL_Surface;

namespace eng {

class Image {
 public:
  // Takes ownership of the surface, which must be SDL_PIXELFORMAT_RGBA32.
  Image(SDL_Surface* rgba, std::string path);
  ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  Size size() const { return {float(width_), float(height_)}; }
  const std::string& path() const { return path_; }
  SDL_Surface* surface() const { return surface_; }
  std::uint64_t id() const { return id_; }

  // The largest width and height a picture may have: every renderer can make
  // a texture of it (phones' GPUs guarantee at least this much).
  static constexpr int kMaxSide = 4096;

  // Decodes a file; null when it cannot be read or decoded, or is larger
  // than kMaxSide either way, with why in `why` ("cannot be decoded (...)",
  // "is too large (W x H, at most 4096 x 4096)"). A PNG's size is read from
  // its header first, so a huge one is refused before it is decoded.
  static std::shared_ptr<Image> decode(const std::string& fullPath, std::string* why = nullptr);
  // Decodes a picture from outside the content (a download) to show in a
  // box of `maxWidth` x `maxHeight` pixels: one larger than the box either
  // way comes out scaled down to fit it, keeping its aspect. Its size is
  // read from its header first, and one of more than kFitDecodePixels pixels
  // is refused before it is decoded ("is too large to show (W x H, more
  // than N pixels)"), as is a file that is not a PNG or a JPEG, whose size
  // cannot be known before decoding it all.
  static std::shared_ptr<Image> decodeToFit(const std::string& fullPath, int maxWidth, int maxHeight,
                                            std::string* why = nullptr);
  static constexpr long long kFitDecodePixels = 2048LL * 2048;
  // The size of a w x h picture scaled down to fit a box, keeping its aspect
  // (the picture's own size when it fits).
  static void fittedSize(int w, int h, int maxWidth, int maxHeight, int& outWidth, int& outHeight);
  // A w x h picture of one colour (for generated nodes and tests).
  static std::shared_ptr<Image> solid(int w, int h, Color4 color, std::string name);

  // Watchers told the id of every image as it is destroyed (renderers drop
  // the texture they made from it). Returns a handle for removal. The call
  // comes from whichever thread drops the last reference.
  using GoneWatcher = std::function<void(std::uint64_t id)>;
  static int addGoneWatcher(GoneWatcher watcher);
  static void removeGoneWatcher(int handle);

 private:
  SDL_Surface* surface_;
  std::string path_;
  int width_;
  int height_;
  std::uint64_t id_;
};

class ImageCache {
 public:
  static ImageCache& instance();

  // The picture for a content name, resolved through the search paths and
  // decoded once; null when the name does not resolve ("not found" in `why`)
  // or the file cannot be used (see Image::decode).
  std::shared_ptr<Image> get(const std::string& name, std::string* why = nullptr);
  // The cached picture for a content name, or the one a purge let go that a
  // node still shows, its file unchanged (cached again); never decodes.
  std::shared_ptr<Image> cached(const std::string& name);
  // The picture of a file outside the content (a full path), decoded by
  // Image::decodeToFit for a box of maxWidth x maxHeight and cached for that
  // box; a file written since it was decoded is read again.
  std::shared_ptr<Image> getFitted(const std::string& fullPath, int maxWidth, int maxHeight,
                                   std::string* why = nullptr);
  // Decodes the uncached pictures of these names on a few threads at once
  // and caches them, so that the get() calls that follow find them. Call it
  // with the pictures a scene is about to show (the scene-file loader does,
  // for every picture of a file). A name that does not resolve, or a picture
  // only the general decoder reads, is left out: get() then decodes it, or
  // says why it cannot, as it would have without the prefetch. Returns when
  // every picture is in the cache; the cache is touched on this thread only.
  void prefetch(const std::vector<std::string>& names);
  // A content picture's file read ahead of decoding it (the scene-file
  // loader reads a tree's pictures, sizes the nodes from the headers and
  // decodes only those in sight).
  struct File {
    std::string name;
    std::string path;                 // as resolved
    std::vector<std::uint8_t> bytes;  // empty when it cannot be read
    int width = 0;                    // from the PNG header; 0 when it gives no
    int height = 0;                   // size that decode() would take
  };
  // Reads the files of these names on a few threads at once: each name
  // once, leaving out the cached ones (see cached()) and those that do not
  // resolve.
  std::vector<File> read(const std::vector<std::string>& names);
  // Decodes files read ahead, on a few threads at once, and caches them as
  // prefetch(names) does; their bytes are used up.
  void prefetch(std::vector<File>& files);
  // Threads that decode at once in prefetch(), this one included.
  static constexpr std::size_t kPrefetchThreads = 4;
  // Registers a picture under a name (screen captures, generated pictures).
  void put(const std::string& name, std::shared_ptr<Image> image);
  // Drops every cached picture; nodes that still show one keep it alive,
  // and a picture asked for again while it is alive, its file unchanged, is
  // handed back rather than decoded a second time (so two scenes crossing
  // in a fade share the pictures they both show). A file written since (a
  // new download) is read again.
  void purge();
  std::size_t size() const { return byName_.size(); }

 private:
  // The picture a purge let go, if a node still keeps it alive.
  std::shared_ptr<Image> revive(const std::string& name);
  // Each uncached name once, resolved (here: the search paths belong to this
  // thread), in the order given.
  std::vector<File> uncachedFiles(const std::vector<std::string>& names);

  std::unordered_map<std::string, std::shared_ptr<Image>> byName_;
  struct Purged {
    std::weak_ptr<Image> image;
    std::string stamp;  // the file's size and time when the purge let it go
  };
  std::unordered_map<std::string, Purged> purged_;
  // Fitted pictures, by path and box, while a node shows them.
  std::unordered_map<std::string, Purged> fitted_;
};

}  // namespace eng
