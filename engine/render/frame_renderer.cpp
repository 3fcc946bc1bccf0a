/*
 * Turns the engine's current state into a presented frame and, on request, into PNG files.
 * renderFrame and captureNow follow the same order: beginFrame, drawEngineFrame, read-back for a
 * capture, overlay, present; the read-back has to come before the overlay to keep it out of the
 * file. Requested captures wait in captures_ until renderFrame takes them, while captureNow writes
 * its own file directly. Both go through encodeFrame, capturePath and writePng.
 */
#include "engine/render/frame_renderer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "engine/base/log.h"
#include "engine/base/main_queue.h"
#include "engine/base/trace.h"
#include "engine/core/engine.h"
#include "engine/files/content_paths.h"
#include "engine/image/png_encode.h"
#include "engine/render/bitmap_font.h"
#include "engine/render/canvas.h"
#include "engine/render/render_device.h"
#include "engine/scene/picture.h"
#include "engine/scene/stage.h"
#include "engine/scenefile/scene_file.h"

namespace eng {
namespace {

// Returned by reference so that install and uninstall can assign the one static pointer; null
// means no renderer is installed.
FrameRenderer*& installedRenderer() {
  static FrameRenderer* r = nullptr;
  return r;
}

void drawStatistics(Canvas& canvas, std::size_t nodes) {
  const Engine& e = Engine::instance();
  char line[96];
  std::snprintf(line, sizeof line, "FRAME %llu  T %.2f  NODES %zu", static_cast<unsigned long long>(e.frames()),
                e.time(), nodes);
  const float h = 14, pad = 4;
  const float w = float(bitmap_font::lineWidth(line)) * h / bitmap_font::kGlyphHeight;
  canvas.fillRect({0, 0, w + 2 * pad, h + 2 * pad}, Affine::identity(), {0, 0, 0, 160});
  canvas.drawText(line, {pad, pad}, h, Affine::identity(), {255, 255, 255, 255});
}

}  // namespace

std::size_t drawEngineFrame(Canvas& canvas, std::vector<DrawItem>& items) {
  const Engine& e = Engine::instance();
  const Stage* stage = e.fadeShowsOutgoing() ? e.outgoingStage() : e.runningStage();
  items.clear();
  collectDrawOrder(stage, items);
  // Pictures of scene files that were out of sight when loaded, in time for
  // the first frame that shows them.
  SceneFile::decodePictures(undecodedInSight(items, e.designSize()));
  for (const DrawItem& item : items) item.node->draw(canvas, item.toWorld, item.opacity);
  // The fade goes over the nodes but under the statistics, which therefore stay readable even at
  // full fade.
  if (const std::uint8_t fade = e.fadeOpacity(); fade > 0) {
    const Color3 c = e.fadeColor();
    const Size d = e.designSize();
    canvas.fillRect({0, 0, d.width, d.height}, Affine::identity(), {c.r, c.g, c.b, fade});
  }
  if (e.showStats()) drawStatistics(canvas, items.size());
  return items.size();
}

std::string capturePath(const std::string& fileName) {
  // A name starting with '/' is used as it is. Others are appended with no separator added, so
  // writableDir() has to end in one: "/data/" and "a.png" give "/data/a.png".
  if (!fileName.empty() && fileName.front() == '/') return fileName;
  return ContentPaths::instance().writableDir() + fileName;
}

namespace {
// writePng adds ".part" to the full name, so only captures named "*.png" match this; a leftover
// "a.jpg.part" stays.
constexpr std::string_view kCaptureLeftover = ".png.part";

// Opens a capture's temporary file. The writable directory, when it is gone
// (deleted while the game runs), is made again; any other missing folder is
// the caller's mistake.
std::FILE* openCapture(const std::string& temporary) {
  std::FILE* out = std::fopen(temporary.c_str(), "wb");
  // Only a missing folder can be repaired here. Other errors return null with errno untouched,
  // because writePng prints it.
  if (out || errno != ENOENT) return out;
  namespace fs = std::filesystem;
  // Normalizes both paths and drops trailing slashes, so that "/data/save/" and "/data/save"
  // compare equal; a lone "/" is kept.
  auto bare = [](const fs::path& p) {
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
  };
  const fs::path folder = fs::path(temporary).parent_path();
  std::error_code ec;
  if (folder.empty() || bare(folder) != bare(ContentPaths::instance().writableDir()) ||
      !fs::create_directories(folder, ec)) {
    // The file system calls above may have changed errno, so the original reason is put back for
    // writePng's log line.
    errno = ENOENT;
    return nullptr;
  }
  log("screen capture: the writable directory %s was gone; made it again", folder.c_str());
  return std::fopen(temporary.c_str(), "wb");
}
}  // namespace

int removeCaptureLeftovers(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  int removed = 0;
  // The error_code overloads keep this from throwing on file system errors: a folder that cannot
  // be opened sets ec, the loop never runs and the result is 0.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // Separate from ec, so a file that cannot be examined or removed is skipped without ending the
    // walk.
    std::error_code fileEc;
    const std::string name = it->path().filename().string();
    if (!it->is_regular_file(fileEc) || !name.ends_with(kCaptureLeftover)) continue;
    if (fs::remove(it->path(), fileEc)) ++removed;
  }
  if (removed > 0)
    log("screen capture: removed %d unfinished capture%s in %s", removed, removed == 1 ? "" : "s", folder.c_str());
  return removed;
}

bool writePng(std::span<const std::uint8_t> png, const std::string& fullPath) {
  const std::string temporary = fullPath + ".part";
  std::error_code ec;
  std::FILE* out = openCapture(temporary);
  if (!out) {
    log("screen capture: cannot write \"%s\": %s", temporary.c_str(), std::strerror(errno));
    return false;
  }
  std::string error;
  // fflush pushes the buffered bytes out here, so a full disk can show up as an error before the
  // file is renamed.
  if (std::fwrite(png.data(), 1, png.size(), out) != png.size() || std::fflush(out) != 0 || std::ferror(out))
    error = std::strerror(errno);
  // The file is closed even after a failed write, and the first error is the one reported.
  if (std::fclose(out) != 0 && error.empty()) error = std::strerror(errno);
  if (!error.empty()) {
    log("screen capture: cannot write \"%s\": %s", temporary.c_str(), error.c_str());
    std::filesystem::remove(temporary, ec);
    return false;
  }
  // The temporary file is in the same folder as the target, so the rename does not have to cross
  // file systems.
  std::filesystem::rename(temporary, fullPath, ec);
  if (ec) {
    log("screen capture: cannot rename \"%s\" to \"%s\": %s", temporary.c_str(), fullPath.c_str(),
        ec.message().c_str());
    // Done after the log line because remove overwrites ec.
    std::filesystem::remove(temporary, ec);
    return false;
  }
  return true;
}

FrameRenderer::FrameRenderer(RenderDevice& device) : device_(device) {}

// The draw hook captures this, so it must be cleared before the object is gone.
FrameRenderer::~FrameRenderer() { uninstall(); }

void FrameRenderer::install() {
  installedRenderer() = this;
  Engine::instance().setDrawHook([this] { renderFrame(); });
}

void FrameRenderer::uninstall() {
  // If another renderer has been installed since, its hook and its place as capture target are
  // left alone.
  if (installedRenderer() != this) return;
  installedRenderer() = nullptr;
  Engine::instance().setDrawHook(nullptr);
}

FrameRenderer* FrameRenderer::installed() { return installedRenderer(); }

std::span<const std::uint8_t> FrameRenderer::encodeFrame() {
  const Size out = device_.outputSize();
  const int width = int(out.width), height = int(out.height);
  std::uint8_t* rows = png::rgbaRows(width, height);
  // Returning here avoids a second log line; null rows instead fall through to the message below.
  if (rows && !device_.readFrameInto(rows, width, height)) return {};  // the device logs why
  std::span<const std::uint8_t> png;
  if (rows) png = png::encodeRows();
  if (png.empty()) log("screen capture: the %d x %d frame cannot be encoded", width, height);
  return png;
}

void FrameRenderer::requestCapture(const std::string& fileName, CaptureCallback done) {
  captures_.push_back({fileName, std::move(done)});
}

// Leaves captures_ and framesDrawn_ alone, so requests already waiting are still served by the
// next renderFrame.
std::string FrameRenderer::captureNow(const std::string& fileName) {
  device_.beginFrame(Engine::instance().designSize(), clear_);
  lastNodes_ = drawEngineFrame(device_.canvas(), items_);
  const std::string path = capturePath(fileName);
  const std::span<const std::uint8_t> png = encodeFrame();
  const bool ok = !png.empty() && writePng(png, path);
  trace("capture %s %s", path.c_str(), ok ? "ok" : "failed");
  if (overlay_) overlay_(device_.canvas());
  device_.present();
  return ok ? path : std::string();
}

void FrameRenderer::renderFrame() {
  device_.beginFrame(Engine::instance().designSize(), clear_);
  lastNodes_ = drawEngineFrame(device_.canvas(), items_);
  ++framesDrawn_;
  if (!captures_.empty()) {
    std::vector<Capture> captures;
    // Empties the queue before the files are written, so capturePending() turns false and each
    // request is served once.
    captures.swap(captures_);
    // Encoded once for all requests: three captures of one frame cost one read-back and three file
    // writes.
    const std::span<const std::uint8_t> png = encodeFrame();
    for (Capture& c : captures) {
      const std::string path = capturePath(c.fileName);
      const bool ok = !png.empty() && writePng(png, path);
      trace("capture %s %s", path.c_str(), ok ? "ok" : "failed");
      // The closure owns the callback and copies of ok and path, since it runs after this loop's
      // variables are gone.
      if (c.done) MainQueue::instance().post([done = std::move(c.done), ok, path] { done(ok, path); });
    }
  }
  if (overlay_) overlay_(device_.canvas());
  device_.present();
}

}  // namespace eng
