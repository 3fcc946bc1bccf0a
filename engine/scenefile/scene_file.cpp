#include "engine/scenefile/scene_file.h"

#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/base/fault.h"
#include "engine/core/engine.h"
#include "engine/files/content_paths.h"
#include "engine/image/image.h"
#include "engine/particles/emitter.h"
#include "engine/scene/draw_order.h"
#include "engine/scene/picture.h"
#include "engine/scenefile/scene_text.h"

namespace eng {
namespace {

using scenetext::NodeDesc;
using scenetext::NodeKind;

struct Parsed {
  std::shared_ptr<const scenetext::SceneDoc> doc;
  std::shared_ptr<const scenetext::TimelineDesc> timeline;  // aliases doc
  long long mtime = 0;
  long long size = -1;
};

std::unordered_map<std::string, Parsed>& parsedFiles() {
  static std::unordered_map<std::string, Parsed> files;
  return files;
}

// The parse of a file, read again when the file on disk has changed.
const Parsed& parsedFile(const std::string& file) {
  const std::string path = ContentPaths::instance().resolve(file);
  if (path.empty()) contentFault("scene file \"%s\" not found", file.c_str());
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) contentFault("scene file \"%s\" cannot be read", file.c_str());
  auto& files = parsedFiles();
  auto it = files.find(path);
  if (it != files.end() && it->second.mtime == st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec &&
      it->second.size == st.st_size)
    return it->second;

  // Read by the resolved path itself (which may be relative to the working
  // directory, not to the content root).
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (!in) contentFault("scene file \"%s\" cannot be read", file.c_str());
  const std::string text = buffer.str();
  auto doc = std::make_shared<scenetext::SceneDoc>();
  std::string error;
  if (!scenetext::parse(text, *doc, error)) contentFault("scene file \"%s\": %s", file.c_str(), error.c_str());
  Parsed p;
  p.timeline = std::shared_ptr<const scenetext::TimelineDesc>(doc, &doc->timeline);
  p.doc = std::move(doc);
  p.mtime = st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
  p.size = st.st_size;
  return files[path] = std::move(p);
}

// The one place that makes particle nodes of scene files.
Node* makeParticles(const std::string& plist) { return Emitter::create(plist); }

[[noreturn]] void pictureFault(const std::string& file, const std::string& picture, const std::string& node,
                               const std::string& why) {
  contentFault("scene file \"%s\": picture \"%s\" of node \"%s\" %s", file.c_str(), picture.c_str(), node.c_str(),
               why.c_str());
}

// A picture node whose picture is not cached yet: sized from its file's
// header once the whole tree is made (see loadNode).
struct Unsized {
  Picture* picture;
  const NodeDesc* desc;
};

Picture* pictureNode(const NodeDesc& d, std::vector<Unsized>& unsized) {
  if (ImageCache::instance().cached(d.file)) return Picture::create(d.file);
  Picture* p = Picture::createUndecoded(d.file, {0, 0});
  unsized.push_back({p, &d});
  return p;
}

// Gives each node its picture: the cached one, or the one decoded now
// (after a prefetch) or a content fault naming the scene file and the node.
void showDecoded(const std::vector<Picture*>& pictures) {
  for (Picture* p : pictures) {
    std::string why;
    std::shared_ptr<Image> image = ImageCache::instance().get(p->file(), &why);
    if (!image) {
      const std::string file = SceneFile::fileOf(p);
      if (file.empty())  // a picture the code made outside any scene file
        contentFault("picture \"%s\" of node \"%s\" %s", p->file().c_str(), p->name().c_str(), why.c_str());
      pictureFault(file, p->file(), p->name(), why);
    }
    p->setDecodedImage(std::move(image));
  }
}

Node* build(const NodeDesc& d, const std::string& file, bool isRoot, std::vector<Unsized>& unsized) {
  Node* n = nullptr;
  switch (d.kind) {
    case NodeKind::Plain: n = isRoot ? SceneRoot::create(file) : Node::create(); break;
    case NodeKind::Bone: n = Bone::create(); break;
    case NodeKind::Picture: n = pictureNode(d, unsized); break;
    case NodeKind::Particles:
      if (!ContentPaths::instance().exists(d.file))
        contentFault("scene file \"%s\": particle file \"%s\" of node \"%s\" not found", file.c_str(),
                     d.file.c_str(), d.name.c_str());
      n = makeParticles(d.file);
      break;
  }
  if (!n) contentFault("scene file \"%s\": node \"%s\" could not be made", file.c_str(), d.name.c_str());
  n->setName(d.name);
  n->setTag(d.tag);
  n->setLocalZOrder(d.z);
  if (d.size) n->setContentSize(*d.size);
  if (d.anchor) n->setAnchor(*d.anchor);
  if (d.position) n->setPosition(*d.position);
  if (d.scale) n->setScale(d.scale->x, d.scale->y);
  if (d.rotation) n->setRotation(*d.rotation);
  if (d.visible) n->setVisible(*d.visible);
  if (d.opacity) n->setOpacity(*d.opacity);
  if (d.color) n->setColor(*d.color);
  for (const NodeDesc& c : d.children) n->addChild(build(c, file, false, unsized), c.z);
  return n;
}

}  // namespace

SceneRoot* SceneRoot::create(std::string file) {
  auto* r = new SceneRoot();
  r->file_ = std::move(file);
  r->autorelease();
  return r;
}

Bone* Bone::create() {
  auto* b = new Bone();
  b->autorelease();
  return b;
}

Node* SceneFile::loadNode(const std::string& file) {
  const Parsed& p = parsedFile(file);
  std::vector<Unsized> unsized;
  Node* root = build(p.doc->root, file, true, unsized);

  // The files of the pictures not cached, read together on a few threads;
  // each node takes the size its PNG header gives. A picture whose header
  // gives none (a missing file, one that is not a PNG, one too large) is
  // decoded now, and fails as it always has.
  ImageCache& cache = ImageCache::instance();
  std::vector<std::string> names;
  for (const Unsized& u : unsized) names.push_back(u.desc->file);
  std::vector<ImageCache::File> files = cache.read(names);
  std::unordered_map<std::string_view, ImageCache::File*> byName;
  for (ImageCache::File& f : files) byName[f.name] = &f;
  for (const Unsized& u : unsized) {
    const auto it = byName.find(u.desc->file);
    if (it != byName.end() && it->second->width > 0) {
      if (!u.desc->size) u.picture->setContentSize({float(it->second->width), float(it->second->height)});
      continue;
    }
    std::string why;
    std::shared_ptr<Image> image = cache.get(u.desc->file, &why);
    if (!image) pictureFault(file, u.desc->file, u.desc->name, why);
    u.picture->setImage(std::move(image));
    if (u.desc->size) u.picture->setContentSize(*u.desc->size);
  }

  // What is in sight as the file places the tree is decoded now, from the
  // bytes read, together on a few threads; the rest (a popup below the
  // screen, a panel still hidden) when the renderer first finds it in sight.
  std::vector<DrawItem> items;
  collectDrawOrder(root, items);
  const std::vector<Picture*> inSight = undecodedInSight(items, Engine::instance().designSize());
  std::vector<ImageCache::File> now;
  for (const Picture* pic : inSight)
    if (auto it = byName.find(pic->file()); it != byName.end() && it->second) {
      now.push_back(std::move(*it->second));
      it->second = nullptr;
    }
  cache.prefetch(now);
  showDecoded(inSight);
  return root;
}

void SceneFile::decodePictures(const std::vector<Picture*>& pictures) {
  if (pictures.empty()) return;
  std::vector<std::string> names;
  for (const Picture* p : pictures) names.push_back(p->file());
  ImageCache::instance().prefetch(names);
  showDecoded(pictures);
}

Timeline* SceneFile::loadTimeline(const std::string& file) {
  const Parsed& p = parsedFile(file);
  return Timeline::create(p.timeline, file);
}

std::string SceneFile::fileOf(const Node* node) {
  for (const Node* n = node; n; n = n->parent())
    if (auto* r = dynamic_cast<const SceneRoot*>(n)) return r->file();
  return "";
}

Node* SceneFile::child(Node* parent, std::string_view name) {
  if (!parent) contentFault("no node to look up \"%.*s\" in", int(name.size()), name.data());
  if (Node* c = parent->child(name)) return c;
  contentFault("scene file \"%s\": no node \"%.*s\" in \"%s\"", fileOf(parent).c_str(), int(name.size()),
               name.data(), parent->name().c_str());
}

Node* SceneFile::childAt(Node* parent, std::initializer_list<std::string_view> chain) {
  Node* n = parent;
  for (std::string_view name : chain) n = child(n, name);
  return n;
}

void SceneFile::forgetParsedFiles() { parsedFiles().clear(); }

}  // namespace eng
