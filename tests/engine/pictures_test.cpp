// Pictures that cannot be used: missing, undecodable and too large ones are
// each a content error that says which; names that climb out of the content
// directories find nothing. Decoding pictures ahead (the prefetch, and the
// scene-file loader that runs it) caches what a plain decode would, and
// leaves every picture it cannot use to the same content error as before;
// the loader leaves what is out of sight for the frame that first shows it.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <cstdint>
#include <iterator>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/fault.h"
#include "engine/base/object.h"
#include "engine/core/engine.h"
#include "engine/core/window.h"
#include "engine/files/content_paths.h"
#include "engine/image/image.h"
#include "engine/render/frame_renderer.h"
#include "engine/render/render_device.h"
#include "engine/scene/picture.h"
#include "engine/scene/stage.h"
#include "engine/scenefile/scene_file.h"
#include "tests/harness/harness.h"

namespace {

class PicturesTest : public harness::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    srand48(1);
    root_ = writableDir() + "root/";
    std::filesystem::create_directories(root_ + "pics");
    eng::ContentPaths::instance().setRoot(root_);
    eng::ContentPaths::instance().addSearchPath("pics");
  }
  void save(const std::string& name, int w, int h, bool png = true) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(s, nullptr);
    // Pixels of their own for each picture (seeded), so one cannot pass for another.
    for (int i = 0; i < s->pitch * h; ++i) static_cast<unsigned char*>(s->pixels)[i] = std::uint8_t(lrand48());
    ASSERT_EQ(png ? IMG_SavePNG(s, (root_ + name).c_str()) : SDL_SaveBMP(s, (root_ + name).c_str()), 0);
    SDL_FreeSurface(s);
  }
  // A 40 x 30 picture of one colour in pics/.
  void saveSolid(const std::string& name, eng::Color4 c) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 40, 30, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(s, nullptr);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, c.r, c.g, c.b, 255));
    ASSERT_EQ(IMG_SavePNG(s, (root_ + "pics/" + name).c_str()), 0);
    SDL_FreeSurface(s);
  }
  // pics/damaged.png: a copy of pics/`from` damaged inside the image data,
  // its header intact.
  void saveDamagedCopy(const std::string& from) {
    std::string bytes;
    {
      std::ifstream in(root_ + "pics/" + from, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    bytes.replace(40, 16, std::string(16, '\x55'));
    std::ofstream(root_ + "pics/damaged.png", std::ios::binary) << bytes;
  }
  // The content error of `act`, or "" when there was none.
  static std::string faultOf(const std::function<void()>& act) {
    try {
      act();
    } catch (const eng::ContentFaultError& e) {
      return e.what();
    }
    return "";
  }
  // Frames drawn on a headless 960 x 640 device from here on, as the
  // desktop runner draws them.
  void drawFrames() {
    device_ = eng::createRenderDevice(eng::RenderBackend::Headless, {960, 640}, "");
    ASSERT_NE(device_, nullptr);
    eng::Engine::instance().setWindow(std::make_unique<eng::PlainWindow>("test", eng::Size{960, 640}));
    renderer_ = std::make_unique<eng::FrameRenderer>(*device_);
    renderer_->install();
  }
  void TearDown() override {
    if (renderer_) renderer_->uninstall();
    renderer_.reset();
    device_.reset();
    EngineTest::TearDown();
  }
  std::string root_;
  std::unique_ptr<eng::RenderDevice> device_;
  std::unique_ptr<eng::FrameRenderer> renderer_;
};

TEST_F(PicturesTest, EveryUnusablePictureIsAContentErrorThatSaysWhy) {
  save("pics/fine.png", 4096, 2);
  save("pics/wide.png", 4097, 1);
  save("pics/tall.bmp", 1, 4097, false);
  // A PNG whose header claims 100000 x 100000: refused before decoding.
  std::ofstream(root_ + "pics/huge.png", std::ios::binary)
      << std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\x01\x86\xa0\0\x01\x86\xa0\x08\x06\0\0\0", 29);
  std::ofstream(root_ + "pics/junk.png") << "not a picture";
  std::ofstream(writableDir() + "outside.png") << "outside the root";
  save("outside-real.png", 4, 4);
  std::filesystem::rename(root_ + "outside-real.png", writableDir() + "outside-real.png");

  EXPECT_EQ(faultOf([] { eng::Picture::create("fine.png"); }), "");
  const struct {
    const char* file;
    std::string fault;
  } cases[] = {
      {"missing.png", "picture \"missing.png\" not found"},
      {"junk.png", "picture \"junk.png\" cannot be decoded"},
      {"wide.png", "picture \"wide.png\" is too large (4097 x 1, at most 4096 x 4096)"},
      {"tall.bmp", "picture \"tall.bmp\" is too large (1 x 4097, at most 4096 x 4096)"},
      {"huge.png", "picture \"huge.png\" is too large (100000 x 100000, at most 4096 x 4096)"},
      {"../outside-real.png", "picture \"../outside-real.png\" not found"},
      {"../../outside-real.png", "picture \"../../outside-real.png\" not found"},
      {"pics/../../outside-real.png", "picture \"pics/../../outside-real.png\" not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string fault = faultOf([&] { eng::Picture::create(c.file); });
    EXPECT_EQ(fault.substr(0, c.fault.size()), c.fault);
    // A scene file naming it says the same, with its own file and node.
    std::ofstream(root_ + "s.csb") << "node r\n  picture p file " << c.file << "\n";
    const std::string inScene = faultOf([] { eng::SceneFile::loadNode("s.csb"); });
    EXPECT_NE(inScene.find("scene file \"s.csb\": picture \"" + std::string(c.file) + "\" of node \"p\" " +
                           c.fault.substr(c.fault.find("\" ", 9) + 2)),
              std::string::npos)
        << inScene;
  }
  EXPECT_TRUE(loggedContaining("\"../outside-real.png\" leads out of the content directories"));
  // Inside the root, ".." that stays inside is fine.
  EXPECT_EQ(faultOf([] { eng::Picture::create("pics/../pics/fine.png"); }), "");
}

std::string pixelsOf(const eng::Image& image) {
  const SDL_Surface* s = image.surface();
  return std::string(static_cast<const char*>(s->pixels), std::size_t(s->pitch) * std::size_t(s->h));
}

TEST_F(PicturesTest, PrefetchCachesWhatAPlainDecodeGivesInTheOrderAsked) {
  const std::vector<std::string> names = {"a.png", "pics/b.png", "c.png", "d.png", "e.png", "f.png"};
  save("a.png", 30, 20);
  save("pics/b.png", 1, 1);
  save("pics/c.png", 64, 3);
  save("pics/d.png", 5, 90);
  save("pics/e.png", 17, 17);
  save("pics/f.png", 200, 100);
  eng::ImageCache& cache = eng::ImageCache::instance();
  std::vector<std::string> plain;
  for (const std::string& name : names) plain.push_back(pixelsOf(*cache.get(name)));
  cache.purge();
  EXPECT_EQ(cache.size(), 0u);

  // One already there is kept as it is; names asked twice are decoded once.
  const std::shared_ptr<eng::Image> kept = cache.get("c.png");
  std::vector<std::string> asked = names;
  asked.push_back("a.png");
  cache.prefetch(asked);
  EXPECT_EQ(cache.size(), names.size());
  EXPECT_EQ(cache.get("c.png"), kept);
  std::uint64_t lastId = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    const std::shared_ptr<eng::Image> image = cache.get(names[i]);
    EXPECT_TRUE(pixelsOf(*image) == plain[i]);
    EXPECT_EQ(image->path(), eng::ContentPaths::instance().resolve(names[i]));
    // Ids follow the order asked, whichever thread decoded first.
    if (names[i] != "c.png") {
      EXPECT_GT(image->id(), lastId);
      lastId = image->id();
    }
    // A picture node shows the prefetched image itself.
    EXPECT_EQ(eng::Picture::create(names[i])->image(), image);
  }
  // The purge still lets them go.
  cache.purge();
  EXPECT_EQ(cache.size(), 0u);
}

TEST_F(PicturesTest, APictureThePrefetchCannotUseIsTheSameContentErrorAfterwards) {
  save("pics/fine.png", 8, 8);
  save("pics/wide.png", 4097, 1);
  save("pics/tall.bmp", 1, 4097, false);
  save("pics/small.bmp", 3, 2, false);
  std::ofstream(root_ + "pics/junk.png") << "not a picture";
  eng::ImageCache& cache = eng::ImageCache::instance();
  cache.prefetch({"missing.png", "junk.png", "wide.png", "tall.bmp", "small.bmp", "fine.png"});
  // Only the picture the quick decoder reads is in; the BMP is left to get().
  EXPECT_EQ(cache.size(), 1u);
  const struct {
    const char* file;
    std::string fault;
  } cases[] = {
      {"missing.png", "picture \"missing.png\" not found"},
      {"junk.png", "picture \"junk.png\" cannot be decoded"},
      {"wide.png", "picture \"wide.png\" is too large (4097 x 1, at most 4096 x 4096)"},
      {"tall.bmp", "picture \"tall.bmp\" is too large (1 x 4097, at most 4096 x 4096)"},
      {"small.bmp", ""},
      {"fine.png", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string fault = faultOf([&] { eng::Picture::create(c.file); });
    EXPECT_EQ(fault.substr(0, c.fault.size()), c.fault);
    if (c.fault.empty()) {
      EXPECT_EQ(fault, "");
    }
  }
}

TEST_F(PicturesTest, SceneFilesDecodeTheirPicturesAhead) {
  save("pics/one.png", 10, 10);
  save("pics/two.png", 20, 10);
  save("pics/three.png", 30, 10);
  save("pics/code.png", 40, 10);
  std::ofstream(root_ + "s.csb") << "node r\n  picture a file one.png\n    picture b file two.png\n"
                                 << "  picture c file one.png\n";
  std::ofstream(root_ + "t.csb") << "node r\n  picture a file three.png\n";
  eng::ImageCache& cache = eng::ImageCache::instance();
  eng::Retained<eng::Node> root(eng::SceneFile::loadNode("s.csb"));
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_EQ(static_cast<eng::Picture*>(eng::SceneFile::childAt(root.get(), {"a", "b"}))->image(), cache.get("two.png"));

  // A tree made again finds them in the cache: nothing is decoded twice.
  const std::shared_ptr<eng::Image> two = cache.get("two.png");
  eng::Retained<eng::Node> again(eng::SceneFile::loadNode("s.csb"));
  EXPECT_EQ(static_cast<eng::Picture*>(eng::SceneFile::childAt(again.get(), {"a", "b"}))->image(), two);
  EXPECT_EQ(cache.size(), 2u);
}

// What a scene file places out of sight (below the screen, hidden, fully
// transparent, under a parent off the screen) is not decoded when the tree
// is loaded: its node has the size of its picture and draws nothing. The
// frame that first shows it decodes it, so that frame is the same as it
// would have been. A missing picture is still a fault at load; one whose
// data is damaged is the same fault when it comes into sight.
TEST_F(PicturesTest, PicturesOutOfSightAreDecodedForTheFrameThatFirstShowsThem) {
  const struct {
    const char* node;
    const char* line;  // the node's line in the scene file, under the root
    bool inSightAtLoad;
    eng::Color4 colour;
  } cases[] = {
      {"shown", "  picture shown file shown.png pos 480 320", true, {255, 0, 0, 255}},
      {"edge", "  picture edge file edge.png pos -15 100", true, {0, 255, 0, 255}},
      {"below", "  picture below file below.png pos 480 -400", false, {0, 0, 255, 255}},
      {"hidden", "  picture hidden file hidden.png pos 200 500 visible false", false, {255, 255, 0, 255}},
      {"clear", "  picture clear file clear.png pos 700 500 opacity 0", false, {0, 255, 255, 255}},
      {"child", "  node away pos 1200 0\n    picture child file child.png pos 0 320", false, {255, 0, 255, 255}},
  };
  std::ofstream csb(root_ + "s.csb");
  csb << "node r size 960 640\n";
  for (const auto& c : cases) {
    ASSERT_NO_FATAL_FAILURE(saveSolid(std::string(c.node) + ".png", c.colour));
    csb << c.line << "\n";
  }
  csb.close();

  ASSERT_NO_FATAL_FAILURE(drawFrames());
  eng::Stage* stage = eng::Stage::create();
  eng::Node* root = eng::SceneFile::loadNode("s.csb");
  stage->addChild(root);
  auto picture = [&](const char* name) { return static_cast<eng::Picture*>(harness::findNode(root, name)); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.node);
    EXPECT_EQ(picture(c.node)->undecoded(), !c.inSightAtLoad);
    EXPECT_EQ(picture(c.node)->image() != nullptr, c.inSightAtLoad);
    EXPECT_EQ(picture(c.node)->contentSize(), eng::Size(40, 30));
  }
  EXPECT_EQ(eng::ImageCache::instance().size(), 2u);

  // Drawn where they are, they stay undecoded.
  run(stage);
  frames(1);
  for (const auto& c : cases) EXPECT_EQ(picture(c.node)->undecoded(), !c.inSightAtLoad) << c.node;

  // Brought into sight, each shows in the next frame.
  picture("below")->setPosition(480, 100);
  picture("hidden")->setVisible(true);
  picture("clear")->setOpacity(255);
  root->child("away")->setPosition(600, 0);
  frames(1);
  const std::shared_ptr<eng::Image> frame = device_->readFrame();
  ASSERT_NE(frame, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.node);
    eng::Picture* p = picture(c.node);
    EXPECT_FALSE(p->undecoded());
    ASSERT_NE(p->image(), nullptr);
    EXPECT_EQ(p->image()->size(), eng::Size(40, 30));
    const eng::Vec2 centre = eng::Engine::instance().designToView(p->worldBoundingBox().center());
    if (p->worldBoundingBox().minX() < 0) continue;  // the edge one's centre is off the frame
    const SDL_Surface* f = frame->surface();
    const auto* px = static_cast<const std::uint8_t*>(f->pixels) + int(centre.y) * f->pitch + int(centre.x) * 4;
    EXPECT_EQ((std::array{px[0], px[1], px[2]}), (std::array{c.colour.r, c.colour.g, c.colour.b}));
  }

  // Faults: a missing picture at load, wherever it is; a damaged one when it
  // comes into sight, with the same line as at load.
  std::ofstream(root_ + "m.csb") << "node r\n  picture p file missing.png pos 480 -400\n";
  EXPECT_EQ(faultOf([] { eng::SceneFile::loadNode("m.csb"); }),
            "scene file \"m.csb\": picture \"missing.png\" of node \"p\" not found");
  saveDamagedCopy("shown.png");
  std::ofstream(root_ + "d.csb") << "node r\n  picture p file damaged.png pos 480 -400\n";
  eng::Node* bad = nullptr;
  EXPECT_EQ(faultOf([&] { bad = eng::SceneFile::loadNode("d.csb"); }), "");
  ASSERT_NE(bad, nullptr);
  stage->addChild(bad);
  bad->child("p")->setPosition(480, 320);
  const std::string fault = faultOf([&] { frames(1); });
  EXPECT_EQ(fault.rfind("scene file \"d.csb\": picture \"damaged.png\" of node \"p\" cannot be decoded", 0), 0u)
      << fault;
  stage->removeChild(bad);
}

// Pictures the code makes for a part hidden at first (a tray) take the
// same path: each node has its name and its file's size at once, and is
// decoded for the frame that first shows it; a cached one is shown at once.
// A missing file is a fault at once, naming the file and the node; a
// damaged one is the same fault when it comes into sight.
TEST_F(PicturesTest, CodeMadePicturesOutOfSightAreDecodedWhenFirstShown) {
  for (const char* name : {"a.png", "b.png", "cached.png"})
    ASSERT_NO_FATAL_FAILURE(saveSolid(name, {0, 0, 255, 255}));
  ASSERT_NO_FATAL_FAILURE(drawFrames());
  ASSERT_NE(eng::ImageCache::instance().get("cached.png"), nullptr);
  const std::vector<eng::Picture*> made =
      eng::Picture::createOutOfSight({{"a.png", "trayA"}, {"b.png", "trayB"}, {"cached.png", "trayC"}});
  ASSERT_EQ(made.size(), 3u);
  eng::Stage* stage = eng::Stage::create();
  eng::Node* tray = eng::Node::create();
  tray->setVisible(false);
  stage->addChild(tray);
  for (std::size_t i = 0; i < made.size(); ++i) {
    made[i]->setPosition(200 + 200 * float(i), 320);
    tray->addChild(made[i]);
  }
  const char* names[] = {"trayA", "trayB", "trayC"};
  for (std::size_t i = 0; i < made.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(made[i]->name(), names[i]);
    EXPECT_EQ(made[i]->contentSize(), eng::Size(40, 30));
    EXPECT_EQ(made[i]->undecoded(), i < 2);
  }
  EXPECT_EQ(made[0]->file(), "a.png");
  run(stage);
  frames(1);
  EXPECT_TRUE(made[0]->undecoded());  // hidden: not decoded by a frame

  tray->setVisible(true);
  frames(1);
  const std::shared_ptr<eng::Image> frame = device_->readFrame();
  ASSERT_NE(frame, nullptr);
  for (eng::Picture* p : made) {
    SCOPED_TRACE(p->name());
    EXPECT_FALSE(p->undecoded());
    const eng::Vec2 centre = eng::Engine::instance().designToView(p->worldBoundingBox().center());
    const SDL_Surface* f = frame->surface();
    const auto* px = static_cast<const std::uint8_t*>(f->pixels) + int(centre.y) * f->pitch + int(centre.x) * 4;
    EXPECT_EQ((std::array{px[0], px[1], px[2]}), (std::array<std::uint8_t, 3>{0, 0, 255}));
  }

  EXPECT_EQ(faultOf([] { eng::Picture::createOutOfSight({{"a.png", "fine"}, {"missing.png", "trayM"}}); }),
            "picture \"missing.png\" of node \"trayM\" not found");
  saveDamagedCopy("a.png");
  std::vector<eng::Picture*> bad;
  EXPECT_EQ(faultOf([&] { bad = eng::Picture::createOutOfSight({{"damaged.png", "trayD"}}); }), "");
  ASSERT_EQ(bad.size(), 1u);
  bad[0]->setPosition(480, 500);
  tray->addChild(bad[0]);
  const std::string fault = faultOf([&] { frames(1); });
  EXPECT_EQ(fault.rfind("picture \"damaged.png\" of node \"trayD\" cannot be decoded", 0), 0u) << fault;
  tray->removeChild(bad[0]);
}

// A scene being built purges the cache: the pictures the running scene
// hides (a popup closed but kept until the scene is left) go with it, and
// come back decoded when shown again; pictures in sight, and those that are
// not a content file's (a generated one), stay.
TEST_F(PicturesTest, APurgeLetsGoOfWhatTheRunningSceneHides) {
  save("pics/shown.png", 12, 12);
  save("pics/panel.png", 20, 10);
  save("pics/button.png", 8, 8);
  ASSERT_NO_FATAL_FAILURE(drawFrames());
  eng::Stage* stage = eng::Stage::create();
  eng::Picture* shown = eng::Picture::create("shown.png");
  shown->setPosition(480, 320);
  stage->addChild(shown);
  eng::Node* popup = eng::Node::create();
  stage->addChild(popup);
  eng::Picture* panel = eng::Picture::create("panel.png");
  panel->setPosition(300, 300);
  popup->addChild(panel);
  eng::Picture* button = eng::Picture::create("button.png");
  button->setPosition(400, 300);
  button->setVisible(false);  // hidden itself, under a hidden popup too
  popup->addChild(button);
  eng::Picture* made = eng::Picture::createWithImage(eng::Image::solid(6, 6, {1, 2, 3, 255}, "made"));
  made->setVisible(false);
  stage->addChild(made);
  run(stage);
  frames(1);

  popup->setVisible(false);
  const std::weak_ptr<eng::Image> panelImage = panel->image(), buttonImage = button->image();
  const std::shared_ptr<eng::Image> shownImage = shown->image(), madeImage = made->image();
  eng::Engine::instance().purgeImageCache();
  EXPECT_TRUE(panelImage.expired());
  EXPECT_TRUE(buttonImage.expired());
  for (eng::Picture* p : {panel, button}) {
    EXPECT_TRUE(p->undecoded()) << p->file();
    EXPECT_EQ(p->image(), nullptr) << p->file();
  }
  EXPECT_EQ(panel->contentSize(), eng::Size(20, 10));
  EXPECT_EQ(shown->image(), shownImage);
  EXPECT_EQ(made->image(), madeImage);

  // Shown again: decoded for the next frame.
  popup->setVisible(true);
  frames(1);
  EXPECT_FALSE(panel->undecoded());
  ASSERT_NE(panel->image(), nullptr);
  EXPECT_EQ(panel->image()->size(), eng::Size(20, 10));
  EXPECT_TRUE(button->undecoded());  // still hidden itself
  button->setVisible(true);
  frames(1);
  ASSERT_NE(button->image(), nullptr);
  EXPECT_EQ(button->image()->size(), eng::Size(8, 8));
}

// Two scenes crossing in a fade: the purge of the new one lets the old
// one's pictures go, but one still on screen is handed back, not decoded
// again; one nobody shows any more is read afresh, and so is one whose file
// was written since (a new download).
TEST_F(PicturesTest, APurgedPictureStillShownIsHandedBackNotDecodedAgain) {
  save("pics/shown.png", 12, 12);
  save("pics/gone.png", 12, 12);
  save("pics/rewritten.png", 12, 12);
  eng::ImageCache& cache = eng::ImageCache::instance();
  eng::Retained<eng::Node> shown(eng::Picture::create("shown.png"));
  eng::Retained<eng::Node> rewritten(eng::Picture::create("rewritten.png"));
  const std::uint64_t goneId = cache.get("gone.png")->id();
  const std::uint64_t shownId = cache.get("shown.png")->id();
  const std::uint64_t rewrittenId = cache.get("rewritten.png")->id();
  frames(1);  // the release pool lets go of what only it held

  cache.purge();
  EXPECT_EQ(cache.size(), 0u);
  save("pics/rewritten.png", 14, 14);
  EXPECT_EQ(cache.get("shown.png")->id(), shownId);
  EXPECT_NE(cache.get("gone.png")->id(), goneId);
  const std::shared_ptr<eng::Image> fresh = cache.get("rewritten.png");
  EXPECT_NE(fresh->id(), rewrittenId);
  EXPECT_EQ(fresh->width(), 14);

  // The prefetch hands it back too; once nobody shows it, it is read again.
  cache.purge();
  cache.prefetch({"shown.png"});
  EXPECT_EQ(cache.get("shown.png")->id(), shownId);
  shown.reset();
  cache.purge();
  frames(1);
  EXPECT_NE(cache.get("shown.png")->id(), shownId);
  EXPECT_EQ(cache.size(), 1u);
}

// A picture from outside the content is decoded no larger than its box,
// keeping its aspect; one whose header gives more pixels than the budget is
// refused before it is decoded, as is a kind whose size cannot be read first.
TEST_F(PicturesTest, PicturesForABoxComeOutNoLargerThanItAndHugeOnesAreRefused) {
  save("wide.png", 1000, 400);
  save("small.png", 100, 60);
  save("huge.png", 4096, 4096);
  save("picture.bmp", 300, 300, false);
  SDL_Surface* rgb = SDL_CreateRGBSurfaceWithFormat(0, 800, 480, 24, SDL_PIXELFORMAT_RGB24);
  ASSERT_NE(rgb, nullptr);
  SDL_FillRect(rgb, nullptr, SDL_MapRGB(rgb->format, 40, 120, 200));
  ASSERT_EQ(IMG_SaveJPG(rgb, (root_ + "photo.jpg").c_str(), 90), 0);
  SDL_FreeSurface(rgb);
  struct Case {
    const char* file;
    int width, height;  // 0: refused
    const char* why;
  };
  const Case cases[] = {
      {"wide.png", 220, 88, ""},
      {"small.png", 100, 60, ""},
      {"photo.jpg", 220, 132, ""},
      {"huge.png", 0, 0, "is too large to show (4096 x 4096, more than 4194304 pixels)"},
      {"picture.bmp", 0, 0, "is not a PNG or JPEG picture"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string why;
    auto image = eng::Image::decodeToFit(root_ + c.file, 220, 160, &why);
    if (c.width == 0) {
      EXPECT_EQ(image, nullptr);
      EXPECT_EQ(why, c.why);
      continue;
    }
    ASSERT_NE(image, nullptr) << why;
    EXPECT_EQ(image->size(), eng::Size(float(c.width), float(c.height)));
  }
  // Scaled down by averaging: a solid colour stays that colour.
  auto photo = eng::Image::decodeToFit(root_ + "photo.jpg", 220, 160);
  ASSERT_NE(photo, nullptr);
  const auto* p = static_cast<const std::uint8_t*>(photo->surface()->pixels) + 60 * photo->surface()->pitch + 100 * 4;
  EXPECT_NEAR(p[0], 40, 4);
  EXPECT_NEAR(p[1], 120, 4);
  EXPECT_NEAR(p[2], 200, 4);
}

}  // namespace
