// Headless rendering: pixels of known scenes drawn by the software backend,
// exact fit on a stretched frame, draw order, the fade, text, textures,
// screen capture into a PNG, and the fast picture paths against the plain
// per-pixel ones.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/window.h"
#include "engine/files/content_paths.h"
#include "engine/image/image.h"
#include "engine/render/canvas.h"
#include "engine/render/frame_renderer.h"
#include "engine/render/render_device.h"
#include "engine/render/screen_capture.h"
#include "engine/render/sdl/band_split.h"
#include "engine/render/sdl/octagon_rows.h"
#include "engine/render/sdl/pixel_rows.h"
#include "engine/render/sdl/row_steps.h"
#include "engine/render/sdl/sdl_canvas.h"
#include "engine/render/sdl/texel_regions.h"
#include "engine/particles/emitter.h"
#include "engine/platform/web_view.h"
#include "engine/scene/picture.h"
#include "engine/scene/progress_bar.h"
#include "engine/scene/stage.h"
#include "tests/harness/harness.h"

namespace {

using eng::Color4;
using eng::Vec2;

constexpr Color4 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255},
    kYellow{255, 255, 0, 255}, kBlack{0, 0, 0, 255};

// Rows in which two frames of the same size differ in any byte.
int differingRows(const eng::Image& a, const eng::Image& b) {
  int differing = 0;
  for (int y = 0; y < a.height(); ++y)
    differing += std::memcmp(static_cast<const char*>(a.surface()->pixels) + y * a.surface()->pitch,
                             static_cast<const char*>(b.surface()->pixels) + y * b.surface()->pitch,
                             std::size_t(a.width()) * 4) != 0;
  return differing;
}

Color4 pixel(const eng::Image& img, int x, int y) {
  const SDL_Surface* s = img.surface();
  const auto* p = static_cast<const unsigned char*>(s->pixels) + y * s->pitch + x * 4;
  return {p[0], p[1], p[2], p[3]};
}

// Within 2 per channel (rasterisers differ by a rounding step).
::testing::AssertionResult near(Color4 got, Color4 want) {
  auto d = [](int a, int b) { return a > b ? a - b : b - a; };
  if (d(got.r, want.r) <= 2 && d(got.g, want.g) <= 2 && d(got.b, want.b) <= 2) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << int(got.r) << ", " << int(got.g) << ", " << int(got.b)
                                       << "), want (" << int(want.r) << ", " << int(want.g) << ", " << int(want.b)
                                       << ")";
}

// A picture of random colours and the alpha that alpha(x, y) gives.
template <class Alpha>
std::shared_ptr<eng::Image> randomPicture(int w, int h, Alpha alpha) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      auto* p = static_cast<unsigned char*>(s->pixels) + y * s->pitch + x * 4;
      p[0] = (unsigned char)(lrand48() % 256), p[1] = (unsigned char)(lrand48() % 256), p[2] = (unsigned char)(lrand48() % 256);
      p[3] = (unsigned char)alpha(x, y);
    }
  return std::make_shared<eng::Image>(s, "picture");
}

eng::Picture* solid(float w, float h, Color4 c, Vec2 at) {
  eng::Picture* p = eng::Picture::createWithImage(eng::Image::solid(int(w), int(h), c, "solid"));
  p->setPosition(at);
  return p;
}

class RenderTest : public harness::EngineTest {
 protected:
  void SetUp() override {
    harness::EngineTest::SetUp();
    useFrame({960, 640});
  }
  void TearDown() override {
    renderer_.reset();
    device_.reset();
    harness::EngineTest::TearDown();
  }
  void useFrame(eng::Size frame) {
    renderer_.reset();
    device_ = eng::createRenderDevice(eng::RenderBackend::Headless, frame, "");
    ASSERT_NE(device_, nullptr);
    eng::Engine::instance().setWindow(std::make_unique<eng::PlainWindow>("test", frame));
    renderer_ = std::make_unique<eng::FrameRenderer>(*device_);
    renderer_->install();
  }
  eng::Stage* stageWith(std::initializer_list<eng::Node*> nodes) {
    eng::Stage* s = eng::Stage::create();
    for (eng::Node* n : nodes) s->addChild(n);
    return s;
  }
  // Draws one frame and reads it back.
  std::shared_ptr<eng::Image> frame() {
    frames(1);
    return device_->readFrame();
  }
  // A view pixel at a design point of the current frame.
  static Color4 at(const eng::Image& img, Vec2 design) {
    const Vec2 v = eng::Engine::instance().designToView(design);
    return pixel(img, std::min(int(v.x), img.width() - 1), std::min(int(v.y), img.height() - 1));
  }

  std::unique_ptr<eng::RenderDevice> device_;
  std::unique_ptr<eng::FrameRenderer> renderer_;
};

TEST_F(RenderTest, RedPictureFillsItsBoxOnly) {
  run(stageWith({solid(100, 80, kRed, {480, 320})}));
  auto img = frame();
  EXPECT_TRUE(near(at(*img, {480, 320}), kRed));
  EXPECT_TRUE(near(at(*img, {432, 282}), kRed));   // just inside the lower left corner
  EXPECT_TRUE(near(at(*img, {425, 320}), kBlack));  // left of the box
  EXPECT_TRUE(near(at(*img, {480, 365}), kBlack));  // above it
}

// A picture shown in a node's box keeps the box and is drawn as large as
// fits it, keeping its aspect, centred: a wide one in a square box leaves
// bands above and below, a tall one bands left and right.
TEST_F(RenderTest, PictureInABoxIsDrawnFittedKeepingItsAspect) {
  eng::Picture* wide = solid(200, 200, kWhite, {240, 320});
  wide->setImageInBox(eng::Image::solid(40, 10, kRed, "wide"));
  eng::Picture* tall = solid(200, 200, kWhite, {720, 320});
  tall->setImageInBox(eng::Image::solid(10, 40, kGreen, "tall"));
  run(stageWith({wide, tall}));
  EXPECT_EQ(wide->contentSize(), eng::Size(200, 200));
  auto img = frame();
  EXPECT_TRUE(near(at(*img, {240, 320}), kRed));
  EXPECT_TRUE(near(at(*img, {145, 320}), kRed));   // the full width of the box
  EXPECT_TRUE(near(at(*img, {240, 340}), kRed));    // 200 x 50 drawn, from y 295 to 345
  EXPECT_TRUE(near(at(*img, {240, 352}), kBlack));  // the band above it
  EXPECT_TRUE(near(at(*img, {720, 410}), kGreen));  // the full height
  EXPECT_TRUE(near(at(*img, {740, 320}), kGreen));  // 50 x 200 drawn, from x 695 to 745
  EXPECT_TRUE(near(at(*img, {752, 320}), kBlack));  // the band right of it
}

TEST_F(RenderTest, RotatedChildOfScaledParentLandsWhereItsTransformSays) {
  // A 20 x 10 picture, left half red, right half green, at (50, 0) in a parent
  // scaled by 2 at (300, 200), turned 90 degrees clockwise: in the world it
  // spans x 390-410 and y 180-220, with its left (red) half on top.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 20, 10, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_Rect left{0, 0, 10, 10}, right{10, 0, 10, 10};
  SDL_FillRect(s, &left, SDL_MapRGBA(s->format, 255, 0, 0, 255));
  SDL_FillRect(s, &right, SDL_MapRGBA(s->format, 0, 255, 0, 255));
  eng::Picture* child = eng::Picture::createWithImage(std::make_shared<eng::Image>(s, "halves"));
  child->setPosition(50, 0);
  child->setRotation(90);
  eng::Node* parent = eng::Node::create();
  parent->setPosition(300, 200);
  parent->setScale(2);
  parent->addChild(child);
  // The same picture mirrored, at (700, 500): red on the right.
  eng::Picture* mirrored = eng::Picture::createWithImage(child->image());
  mirrored->setPosition(700, 500);
  mirrored->setScale(3);
  mirrored->setFlippedX(true);
  run(stageWith({parent, mirrored}));
  auto img = frame();
  EXPECT_TRUE(near(at(*img, {400, 215}), kRed));
  EXPECT_TRUE(near(at(*img, {400, 185}), kGreen));
  EXPECT_TRUE(near(at(*img, {400, 225}), kBlack));  // beyond the rotated top edge
  EXPECT_TRUE(near(at(*img, {415, 200}), kBlack));  // where the unrotated picture would be
  EXPECT_TRUE(near(at(*img, {385, 200}), kBlack));
  EXPECT_TRUE(near(at(*img, {685, 500}), kGreen));
  EXPECT_TRUE(near(at(*img, {715, 500}), kRed));
}

TEST_F(RenderTest, OpacityCascadesAndTintMultiplies) {
  struct Case {
    const char* what;
    std::uint8_t own, parent;
    eng::Color3 tint;
    Color4 want;  // a white picture over a blue background
  };
  const Case cases[] = {
      {"opaque", 255, 255, {255, 255, 255}, kWhite},
      {"half own opacity", 128, 255, {255, 255, 255}, {128, 128, 255, 255}},
      {"half parent opacity", 255, 128, {255, 255, 255}, {128, 128, 255, 255}},
      {"quarter through both", 128, 128, {255, 255, 255}, {64, 64, 255, 255}},
      {"red tint", 255, 255, {255, 0, 0}, {255, 0, 0, 255}},
      {"transparent", 0, 255, {255, 255, 255}, kBlue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    eng::Engine::instance().reset();
    useFrame({960, 640});
    eng::Picture* pic = solid(100, 100, kWhite, {480, 320});
    pic->setOpacity(c.own);
    pic->setColor(c.tint);
    eng::Node* parent = eng::Node::create();
    parent->setOpacity(c.parent);
    parent->addChild(pic);
    run(stageWith({solid(960, 640, kBlue, {480, 320}), parent}));
    auto img = frame();
    EXPECT_TRUE(near(at(*img, {480, 320}), c.want));
  }
}

TEST_F(RenderTest, ExactFitPutsDesignCornersOnFrameCorners) {
  useFrame({1280, 720});
  auto corner = [](Color4 c, Vec2 at, Vec2 anchor) {
    eng::Picture* p = solid(10, 10, c, at);
    p->setAnchor(anchor);
    return p;
  };
  run(stageWith({corner(kRed, {0, 0}, {0, 0}), corner(kGreen, {960, 640}, {1, 1}),
                 corner(kBlue, {0, 640}, {0, 1}), corner(kYellow, {960, 0}, {1, 0}),
                 solid(2, 2, kWhite, {480, 320})}));
  auto img = frame();
  ASSERT_EQ(img->width(), 1280);
  ASSERT_EQ(img->height(), 720);
  // (Stretched, each fades into the clear over the outer half of its edge
  // texels: the corner pixels themselves are partly covered.)
  EXPECT_TRUE(near(pixel(*img, 1, 718), kRed));
  EXPECT_TRUE(near(pixel(*img, 1278, 1), kGreen));
  EXPECT_TRUE(near(pixel(*img, 1, 1), kBlue));
  EXPECT_TRUE(near(pixel(*img, 1278, 718), kYellow));
  // A 10 x 10 design square is 13.3 x 11.25 view pixels: stretched, not cropped.
  EXPECT_TRUE(near(pixel(*img, 12, 709), kRed));
  EXPECT_TRUE(near(pixel(*img, 14, 719), kBlack));
  EXPECT_TRUE(near(pixel(*img, 640, 360), kWhite));
}

TEST_F(RenderTest, GlobalZThenLocalZThenInsertionAndHiddenSubtreesSkipped) {
  eng::Picture* lifted = solid(100, 100, kRed, {300, 320});
  lifted->setGlobalZOrder(1);
  eng::Picture* later = solid(100, 100, kGreen, {300, 320});  // added after, but lower global z
  eng::Picture* parent = solid(100, 100, kBlue, {600, 320});
  eng::Picture* behind = solid(100, 100, kYellow, {50, 50});
  parent->addChild(behind, -1);  // negative local z: under its parent
  eng::Picture* front = solid(20, 20, kWhite, {90, 90});
  parent->addChild(front, 1);
  eng::Picture* hiddenParent = solid(100, 100, kGreen, {800, 500});
  hiddenParent->setVisible(false);
  hiddenParent->addChild(solid(100, 100, kYellow, {50, 50}));
  eng::Picture* inserted1 = solid(50, 50, kRed, {100, 550});
  eng::Picture* inserted2 = solid(50, 50, kBlue, {100, 550});
  run(stageWith({lifted, later, parent, hiddenParent, inserted1, inserted2}));
  auto img = frame();
  EXPECT_TRUE(near(at(*img, {300, 320}), kRed));
  EXPECT_TRUE(near(at(*img, {600, 320}), kBlue));
  EXPECT_TRUE(near(at(*img, {640, 360}), kWhite));
  EXPECT_TRUE(near(at(*img, {800, 500}), kBlack));
  EXPECT_TRUE(near(at(*img, {100, 550}), kBlue));
}

TEST_F(RenderTest, FadeShowsOutgoingThenIncomingUnderTheFadeColour) {
  run(stageWith({solid(960, 640, kRed, {480, 320})}));
  frames(1);
  eng::Engine::instance().replaceStage(stageWith({solid(960, 640, kGreen, {480, 320})}), 1.0f);
  frames(8);  // 0.27 s into the fade: red, half dark
  auto early = device_->readFrame();
  const Color4 e = at(*early, {480, 320});
  EXPECT_GT(e.r, 60);
  EXPECT_LT(e.r, 200);
  EXPECT_EQ(e.g, 0);
  frames(14);  // 0.73 s: green, half dark
  auto late = device_->readFrame();
  const Color4 l = at(*late, {480, 320});
  EXPECT_EQ(l.r, 0);
  EXPECT_GT(l.g, 60);
  EXPECT_LT(l.g, 200);
  frames(10);
  EXPECT_TRUE(near(at(*device_->readFrame(), {480, 320}), kGreen));
}

TEST_F(RenderTest, TextDrawsGlyphPixels) {
  struct Label : eng::Node {
    void draw(eng::Canvas& c, const eng::Affine& w, std::uint8_t) const override {
      c.drawText("H", {100, 100}, 70, w, kWhite);  // one glyph pixel is 10 x 10
    }
  };
  eng::Node* label = new Label();
  label->autorelease();
  run(stageWith({label}));
  auto img = frame();
  EXPECT_TRUE(near(at(*img, {105, 105}), kWhite));  // left stroke, bottom row
  EXPECT_TRUE(near(at(*img, {125, 135}), kWhite));  // crossbar
  EXPECT_TRUE(near(at(*img, {125, 155}), kBlack));  // open top between the strokes
}

TEST_F(RenderTest, ProgressBarWebViewPanelAndParticlesDrawThroughTheFrame) {
  // A bar filling from its left edge, half full: the left half shows.
  eng::ProgressBar* bar = eng::ProgressBar::create(solid(200, 40, kRed, {0, 0}));
  bar->setMidpoint({0, 0.5f});
  bar->setChangeRate({1, 0});
  bar->setPercentage(50);
  bar->setPosition(200, 500);
  eng::WebView* web = eng::WebView::create();
  web->setContentSize({300, 200});
  web->setPosition(700, 300);
  web->loadUrl("https://example.org/privacy");
  eng::EmitterConfig burst;
  burst.maxParticles = 50;
  burst.emissionRate = 1000;
  burst.life = 5;
  burst.startSize = burst.endSize = 40;
  for (float& c : burst.endColor) c = 1;
  eng::Emitter* particles = eng::Emitter::createWithConfig(burst);
  particles->setPosition(200, 150);
  run(stageWith({bar, web, particles}));
  particles->start();
  frames(3);
  auto img = device_->readFrame();
  EXPECT_TRUE(near(at(*img, {150, 500}), kRed));
  EXPECT_TRUE(near(at(*img, {250, 500}), kBlack));
  const Color4 panel = at(*img, {700, 300});
  EXPECT_FALSE(near(panel, kBlack)) << "the web view panel is drawn";
  EXPECT_FALSE(near(at(*img, {200, 150}), kBlack)) << "particles are drawn";
}

TEST_F(RenderTest, TexturesGoWithTheirImages) {
  auto& canvas = dynamic_cast<eng::SdlCanvas&>(device_->canvas());
  eng::Picture* pic = solid(10, 10, kRed, {100, 100});
  run(stageWith({pic}));
  frames(1);
  EXPECT_EQ(canvas.textureCount(), 1u);
  pic->removeFromParent();
  frames(2);
  EXPECT_EQ(canvas.textureCount(), 0u);
}

// Headless runs draw only the frames a capture asks for, so a texture must
// not wait for the next drawn frame to go: it goes as its image dies on the
// drawing thread between frames. An image dying on another thread, or in
// the middle of a frame (its picture still waiting to be drawn), keeps its
// texture until the next frame starts. A picture wholly off screen gets none.
TEST_F(RenderTest, TexturesGoAsTheirImagesDieBetweenFrames) {
  auto& canvas = dynamic_cast<eng::SdlCanvas&>(device_->canvas());
  const eng::Size design = eng::Engine::instance().designSize();
  auto draw = [&](const eng::Image& image, Vec2 at) {
    canvas.drawImage(image, {0, 0, 10, 10}, {at, {10, 10}}, eng::Affine::identity(), {}, 255);
  };
  auto onScreen = eng::Image::solid(10, 10, kRed, "on screen");
  auto offScreen = eng::Image::solid(10, 10, kGreen, "off screen");
  auto otherThread = eng::Image::solid(10, 10, kBlue, "other thread");
  device_->beginFrame(design, kBlack);
  draw(*onScreen, {100, 100});
  draw(*offScreen, {2000, 100});
  draw(*offScreen, {100, -50});
  draw(*otherThread, {200, 100});
  canvas.finishDrawing();
  EXPECT_EQ(canvas.textureCount(), 2u) << "the off-screen picture has no texture";

  onScreen.reset();
  EXPECT_EQ(canvas.textureCount(), 1u) << "gone with its image, before any frame";
  std::thread([image = std::move(otherThread)]() mutable { image.reset(); }).join();
  EXPECT_EQ(canvas.textureCount(), 1u);

  auto midFrame = eng::Image::solid(10, 10, kYellow, "mid frame");
  device_->beginFrame(design, kBlack);
  EXPECT_EQ(canvas.textureCount(), 0u) << "the other thread's image's texture goes as the frame starts";
  draw(*midFrame, {300, 100});
  midFrame.reset();
  EXPECT_EQ(canvas.textureCount(), 1u);
  auto img = device_->readFrame();
  EXPECT_TRUE(near(at(*img, {305, 105}), kYellow)) << "the waiting picture is still drawn";
  device_->beginFrame(design, kBlack);
  EXPECT_EQ(canvas.textureCount(), 0u);
}

// Textures are found again by image, also after an image is gone and
// another takes its place in memory (between frames or in the middle of a
// frame, while the first one's picture still waits), and among many images
// drawn in one frame.
TEST_F(RenderTest, EveryPictureFindsItsOwnTexture) {
  auto& canvas = dynamic_cast<eng::SdlCanvas&>(device_->canvas());
  const eng::Size design = eng::Engine::instance().designSize();
  auto draw = [&](const eng::Image& image, Vec2 at) {
    canvas.drawImage(image, {0, 0, 10, 10}, {at, {10, 10}}, eng::Affine::identity(), {}, 255);
  };
  auto surface = [](Color4 c) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 10, 10, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a));
    return s;
  };
  // Images made one after another in the same place.
  alignas(eng::Image) unsigned char place[sizeof(eng::Image)];

  eng::Image* first = new (place) eng::Image(surface(kRed), "first");
  device_->beginFrame(design, kBlack);
  draw(*first, {100, 100});
  EXPECT_TRUE(near(at(*device_->readFrame(), {105, 105}), kRed));
  first->~Image();
  eng::Image* second = new (place) eng::Image(surface(kGreen), "second");
  device_->beginFrame(design, kBlack);
  draw(*second, {100, 100});
  EXPECT_TRUE(near(at(*device_->readFrame(), {105, 105}), kGreen)) << "an image made where a gone one was";

  // Gone while its picture waits to be drawn: that picture keeps its
  // texture to the end of the frame, the next image its own.
  device_->beginFrame(design, kBlack);
  draw(*second, {100, 100});
  second->~Image();
  eng::Image* third = new (place) eng::Image(surface(kBlue), "third");
  draw(*third, {200, 100});
  auto img = device_->readFrame();
  EXPECT_TRUE(near(at(*img, {105, 105}), kGreen));
  EXPECT_TRUE(near(at(*img, {205, 105}), kBlue)) << "an image made mid-frame where a gone one was";
  EXPECT_EQ(canvas.textureCount(), 2u);
  device_->beginFrame(design, kBlack);
  EXPECT_EQ(canvas.textureCount(), 1u);
  draw(*third, {100, 100});
  EXPECT_TRUE(near(at(*device_->readFrame(), {105, 105}), kBlue));
  third->~Image();
  EXPECT_EQ(canvas.textureCount(), 0u);

  // More images than the canvas keeps at hand, each drawn twice a frame,
  // in two orders.
  std::vector<std::shared_ptr<eng::Image>> many;
  auto colour = [](int i) { return Color4{std::uint8_t(i * 3), std::uint8_t(255 - i * 3), std::uint8_t(i % 2 * 255), 255}; };
  for (int i = 0; i < 80; ++i) many.push_back(eng::Image::solid(10, 10, colour(i), "many"));
  auto spot = [](int i, int copy) { return Vec2{float(10 + i % 40 * 20), float(100 + i / 40 * 40 + copy * 20)}; };
  for (bool reverse : {false, true}) {
    device_->beginFrame(design, kBlack);
    for (int k = 0; k < 160; ++k) {
      const int i = reverse ? 79 - k % 80 : k % 80;
      draw(*many[std::size_t(i)], spot(i, k / 80));
    }
    img = device_->readFrame();
    for (int i = 0; i < 80; ++i)
      for (int copy : {0, 1}) {
        const Vec2 p = spot(i, copy);
        EXPECT_TRUE(near(at(*img, {p.x + 5, p.y + 5}), colour(i))) << "image " << i << (reverse ? ", reversed" : "");
      }
  }
}

TEST_F(RenderTest, CaptureWritesThePngAndCallsBackAfterTheFrame) {
  run(stageWith({solid(200, 200, kRed, {480, 320})}));
  int calls = 0;
  bool succeeded = false;
  std::string path;
  eng::captureScreen("GalleryImageName.png", [&](bool ok, const std::string& p) {
    ++calls;
    succeeded = ok;
    path = p;
  });
  frames(1);  // the frame that is captured
  EXPECT_EQ(calls, 0);
  const std::string want = writableDir() + "GalleryImageName.png";
  EXPECT_TRUE(std::filesystem::exists(want));
  EXPECT_FALSE(std::filesystem::exists(want + ".part"));
  frames(1);
  ASSERT_EQ(calls, 1);
  EXPECT_TRUE(succeeded);
  EXPECT_EQ(path, want);
  auto png = eng::Image::decode(want);
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(png->width(), 960);
  EXPECT_TRUE(near(pixel(*png, 480, 320), kRed));
  EXPECT_TRUE(near(pixel(*png, 10, 10), kBlack));

  // A second capture overwrites the file with the new frame.
  eng::Engine::instance().runningStage()->addChild(solid(960, 640, kGreen, {480, 320}));
  eng::captureScreen("GalleryImageName.png", [&](bool ok, const std::string&) { succeeded = ok; ++calls; });
  frames(2);
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(near(pixel(*eng::Image::decode(want), 10, 10), kGreen));
}

TEST_F(RenderTest, FailedCaptureReportsFailureAndLeavesNothing) {
  run(stageWith({solid(200, 200, kRed, {480, 320})}));
  int calls = 0;
  bool succeeded = true;
  eng::captureScreen("no/such/dir/shot.png", [&](bool ok, const std::string&) {
    ++calls;
    succeeded = ok;
  });
  frames(2);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(succeeded);
  EXPECT_FALSE(std::filesystem::exists(writableDir() + "no"));
  EXPECT_TRUE(loggedContaining("screen capture: cannot write"));
}

// The writable directory deleted while the game runs: the next capture
// (the snapshot) makes it again and is written, with a log line. A capture
// cut off by a kill leaves its temporary file, which the next launch clears.
TEST_F(RenderTest, ACaptureMakesTheDeletedWritableDirectoryAgainAndLeftoversGo) {
  const std::string dir = writableDir() + "writable/";
  std::filesystem::create_directories(dir);
  eng::ContentPaths::instance().setWritableDir(dir);
  run(stageWith({solid(200, 200, kRed, {480, 320})}));
  std::filesystem::remove_all(dir);
  bool succeeded = false;
  eng::captureScreen("GalleryImageName.png", [&](bool ok, const std::string&) { succeeded = ok; });
  frames(2);
  EXPECT_TRUE(succeeded);
  EXPECT_NE(eng::Image::decode(dir + "GalleryImageName.png"), nullptr);
  EXPECT_TRUE(loggedContaining("screen capture: the writable directory " + dir.substr(0, dir.size() - 1) +
                               " was gone; made it again"));

  for (const char* name : {"GalleryImageName.png.part", "shot-0001.png.part", "gameName1.jpg.part-Ab12Cd", "keep.png"})
    std::ofstream(dir + name) << "half";
  std::filesystem::create_directories(dir + "sub");
  std::ofstream(dir + "sub/deeper.png.part") << "half";
  EXPECT_EQ(eng::removeCaptureLeftovers(dir), 2);
  for (const char* gone : {"GalleryImageName.png.part", "shot-0001.png.part"})
    EXPECT_FALSE(std::filesystem::exists(dir + gone)) << gone;
  for (const char* kept : {"gameName1.jpg.part-Ab12Cd", "keep.png", "GalleryImageName.png", "sub/deeper.png.part"})
    EXPECT_TRUE(std::filesystem::exists(dir + kept)) << kept;
}

TEST_F(RenderTest, CaptureWithoutAnInstalledRendererStillDraws) {
  renderer_.reset();  // uninstalls
  run(stageWith({solid(960, 640, kYellow, {480, 320})}));
  bool succeeded = false;
  eng::captureScreen("plain.png", [&](bool ok, const std::string&) { succeeded = ok; });
  frames(1);
  EXPECT_TRUE(succeeded);
  auto png = eng::Image::decode(writableDir() + "plain.png");
  ASSERT_NE(png, nullptr);
  EXPECT_TRUE(near(pixel(*png, 5, 5), kYellow));
}

// --- fast paths against the scalar reference -----------------------------------

// Runs `check` once with each row code this processor runs, the widest
// last and again in use afterwards, so that every form is held to the
// plain sums.
void withEachRowCode(void (*check)()) {
  using eng::pixel_rows::RowCode;
  struct Widest {
    ~Widest() { eng::pixel_rows::setRowCode(RowCode::Avx512); }
  } widest;
  const std::pair<RowCode, const char*> codes[] = {
      {RowCode::Plain, "plain"}, {RowCode::Sse2, "SSE2"}, {RowCode::Avx2, "AVX2"}, {RowCode::Avx512, "AVX-512"}};
  for (const auto& [code, name] : codes) {
    if (!eng::pixel_rows::rowCodeRuns(code)) continue;
    SCOPED_TRACE(name);
    eng::pixel_rows::setRowCode(code);
    check();
  }
}

// Premultiplied texels as the canvas keeps them: zero, opaque or in between,
// with runs of each so the block shortcuts are taken too.
std::vector<std::uint32_t> randomTexels(int n) {
  std::vector<std::uint32_t> out(static_cast<std::size_t>(n));
  std::uint32_t kind = 0;
  for (auto& p : out) {
    if (lrand48() % 5 == 0) kind = std::uint32_t(lrand48() % 3);
    const std::uint32_t a = kind == 0 ? 0 : kind == 1 ? 255 : std::uint32_t(lrand48() % 256);
    auto c = [a] { return a == 0 ? 0u : std::uint32_t(lrand48()) % (a + 1); };
    p = a << 24 | c() << 16 | c() << 8 | c();
  }
  return out;
}

// The largest rectangle searches behind which pixels a picture hides and
// which it fills unsampled: texels of alpha 255 in any shape, and texels of
// one value, where a change of value closes the rectangles (two flat
// colours side by side are not one flat part).
TEST(TexelRegionsTest, LargestRectanglesKeepToWhatCountsAndToOneValue) {
  auto expectBox = [](const eng::TexelOctagon& o, int minX, int maxX, int minY, int maxY) {
    const eng::TexelOctagon want = eng::TexelOctagon::box(minX, maxX, minY, maxY);
    EXPECT_TRUE(o.minX == want.minX && o.maxX == want.maxX && o.minY == want.minY && o.maxY == want.maxY &&
                o.minS == want.minS && o.maxS == want.maxS && o.minD == want.minD && o.maxD == want.maxD)
        << o.minX << ".." << o.maxX << " x " << o.minY << ".." << o.maxY;
  };
  {
    const char* rows[] = {"#.....", "####..", "######", "###..."};
    std::vector<int> heights(6, 0);
    eng::LargestRectangle largest;
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 6; ++x) heights[std::size_t(x)] = rows[y][x] == '#' ? heights[std::size_t(x)] + 1 : 0;
      largest.row(y, heights, [](int) { return false; });
    }
    EXPECT_EQ(largest.area(), 9);
    expectBox(largest.box(), 0, 2, 1, 3);
  }
  {
    const char* rows[] = {"AAAB....", "AAAB....", "AAABBBB.", "....BBBB"};
    std::vector<std::uint32_t> texels;
    for (const char* row : rows)
      for (int x = 0; x < 8; ++x) texels.push_back(row[x] == 'A' ? 0xFFC02020u : row[x] == 'B' ? 0xFF2020C0u : 0u);
    const eng::FlatRegion flat = eng::flatRegion(texels.data(), 8, 8, 4);
    EXPECT_EQ(flat.value, 0xFFC02020u);
    expectBox(flat.octagon, 0, 2, 0, 2);
  }
}

void fastRowsMatchTheScalarLoops() {
  srand48(7);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    const int n = int(lrand48() % 40), offset = int(lrand48() % 4);  // every tail length and alignment
    const std::vector<std::uint32_t> in = randomTexels(n + offset), under = randomTexels(n + offset);
    const eng::pixel_rows::Modulation m{std::uint32_t(lrand48() % 256), std::uint32_t(lrand48() % 256),
                                        std::uint32_t(lrand48() % 256), std::uint32_t(lrand48() % 256)};
    std::vector<std::uint32_t> fast = under, slow = under;
    eng::pixel_rows::blend(in.data() + offset, fast.data() + offset, n);
    eng::pixel_rows::blendScalar(in.data() + offset, slow.data() + offset, n);
    EXPECT_EQ(fast, slow) << "plain";
    fast = slow = under;
    eng::pixel_rows::blendModulated(in.data() + offset, fast.data() + offset, n, m);
    eng::pixel_rows::blendModulatedScalar(in.data() + offset, slow.data() + offset, n, m);
    EXPECT_EQ(fast, slow) << "tinted and faded";
    for (const bool plain : {true, false}) {  // the kernel picked once for many rows, one by one and in a batch
      const eng::pixel_rows::RowBlend rows(plain, m);
      slow = under;
      if (plain) eng::pixel_rows::blendScalar(in.data() + offset, slow.data() + offset, n);
      else eng::pixel_rows::blendModulatedScalar(in.data() + offset, slow.data() + offset, n, m);
      fast = under;
      rows(in.data() + offset, fast.data() + offset, n);
      EXPECT_EQ(fast, slow) << "picked once, plain " << plain;
      fast = under;
      const int cut = n / 3;
      const eng::pixel_rows::RowSpan batch[] = {{in.data() + offset + cut, fast.data() + offset + cut, n - cut},
                                                {in.data() + offset, fast.data() + offset, cut}};
      rows.rows(batch, 2);
      EXPECT_EQ(fast, slow) << "in a batch, plain " << plain;
    }

    // A line through a 50 x 40 picture (pitch 52) from a random inner point.
    const int pitch = 52, rows = 40;
    const std::vector<std::uint32_t> picture = randomTexels(pitch * rows);
    const std::int32_t du = std::int32_t(lrand48() % 131072) - 65536, dv = std::int32_t(lrand48() % 131072) - 65536;
    const std::int32_t u = std::int32_t(lrand48() % (50 << 16)), v = std::int32_t(lrand48() % (rows << 16));
    int inside = 0;
    for (std::int64_t i = 0; i < n; ++i, inside = int(i)) {
      const std::int64_t ui = u + i * du, vi = v + i * dv;
      if (ui < 0 || vi < 0 || (ui >> 16) >= 50 || (vi >> 16) >= rows) break;
    }
    std::vector<std::uint32_t> gathered(static_cast<std::size_t>(inside)), want(gathered.size());
    eng::pixel_rows::gather(picture.data(), pitch, rows, u, v, du, dv, inside, gathered.data());
    eng::pixel_rows::gatherScalar(picture.data(), pitch, u, v, du, dv, inside, want.data());
    EXPECT_EQ(gathered, want) << "gather of " << inside;
  }
}
TEST(PixelRowsTest, FastRowsMatchTheScalarLoops) { withEachRowCode(fastRowsMatchTheScalarLoops); }

// Sampling between texels, the fast rows against the plain sums: along any
// line inside a picture with a clear border (so from column and row -1 on),
// for every length (the eight-wide form, its overlapping last block, the
// four-wide form and the plain tail), the same sampled and blended in one
// go, and rows of an unturned picture blended down and then across.
void fastBilinearRowsMatchThePlainSums() {
  srand48(5);
  const int w = 37, h = 23, pitch = w + 2;
  std::vector<std::uint32_t> padded(std::size_t(pitch) * (h + 2), 0);
  std::vector<std::uint32_t> inner = randomTexels(w * h);
  // A flat colour and a clear patch, which the fast forms take shortcuts through.
  for (int y = 2; y < 21; ++y)
    for (int x = 3; x < 36; ++x) inner[std::size_t(y * w + x)] = y < 14 ? 0xFF2080C0u : x < 20 ? 0x80402010u : 0;
  for (int y = 0; y < h; ++y)
    std::copy_n(inner.begin() + y * w, w, padded.begin() + (y + 1) * pitch + 1);
  const std::uint32_t* origin = padded.data() + pitch + 1;
  // Sampled and blended in one go, plain and tinted and faded, against the
  // plain sums blended by the plain loops, over random pixels: told of no
  // flat run, of the longest run of pixels whose four texels are all one
  // value (clear, opaque or neither), and of either half of it.
  const eng::pixel_rows::BilinearBlendRow blendPlain = eng::pixel_rows::bilinearBlendRowFor(false);
  const eng::pixel_rows::BilinearBlendRow blendModulated = eng::pixel_rows::bilinearBlendRowFor(true);
  auto sampledAndBlended = [&](std::int32_t u, std::int32_t v, std::int32_t du, std::int32_t dv, int n) {
    std::vector<std::uint32_t> plain(static_cast<std::size_t>(n));
    eng::pixel_rows::bilinearRowClipped(origin, pitch, 0, w - 1, 0, h - 1, u, v, du, dv, n, plain.data());
    eng::pixel_rows::FlatRun longest;
    int start = -1;
    for (int i = 0; i < n; ++i) {
      const std::int64_t ui = u + std::int64_t(i) * du, vi = v + std::int64_t(i) * dv;
      const std::uint32_t* q = origin + (vi >> 16) * pitch + (ui >> 16);
      if (q[0] != q[1] || q[0] != q[pitch] || q[0] != q[pitch + 1]) {
        start = -1;
        continue;
      }
      if (start < 0 || q[0] != origin[((v + std::int64_t(start) * dv) >> 16) * pitch + ((u + std::int64_t(start) * du) >> 16)])
        start = i;
      if (i + 1 - start > longest.to - longest.from) longest = {start, i + 1, q[0]};
    }
    const int middle = (longest.from + longest.to) / 2;
    const eng::pixel_rows::FlatRun runs[] = {
        {}, longest, {longest.from, middle, longest.value}, {middle, longest.to, longest.value}};
    const eng::pixel_rows::Modulation m{std::uint32_t(lrand48() % 256), std::uint32_t(lrand48() % 256),
                                        std::uint32_t(lrand48() % 256), std::uint32_t(lrand48() % 256)};
    for (const eng::pixel_rows::FlatRun& run : runs) {
      const std::vector<std::uint32_t> under = randomTexels(n);
      std::vector<std::uint32_t> got = under, want = under;
      blendPlain(origin, pitch, u, v, du, dv, n, got.data(), run, m);
      eng::pixel_rows::blendScalar(plain.data(), want.data(), n);
      EXPECT_EQ(got, want) << "plain, " << n << " from " << u << ", " << v << " by " << du << ", " << dv << " told ["
                           << run.from << ", " << run.to << ")";
      got = want = under;
      blendModulated(origin, pitch, u, v, du, dv, n, got.data(), run, m);
      eng::pixel_rows::blendModulatedScalar(plain.data(), want.data(), n, m);
      EXPECT_EQ(got, want) << "modulated, " << n << " from " << u << ", " << v << " by " << du << ", " << dv
                           << " told [" << run.from << ", " << run.to << ")";
    }
  };
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    const int n = 1 + int(lrand48() % 40);
    // A line from a random point with steps of up to two texels, kept to
    // the positions whose four texels are readable.
    const std::int32_t du = std::int32_t(lrand48() % 262144) - 131072, dv = std::int32_t(lrand48() % 262144) - 131072;
    const std::int32_t u = std::int32_t(lrand48() % (w << 16)) - 65536, v = std::int32_t(lrand48() % (h << 16)) - 65536;
    int inside = 0;
    for (std::int64_t i = 0; i < n; ++i, inside = int(i)) {
      const std::int64_t ui = u + i * du, vi = v + i * dv;
      if (ui < -65536 || vi < -65536 || (ui >> 16) >= w || (vi >> 16) >= h) break;
    }
    std::vector<std::uint32_t> fast(static_cast<std::size_t>(inside)), plain(fast.size());
    eng::pixel_rows::bilinearRow(origin, pitch, u, v, du, dv, inside, fast.data());
    eng::pixel_rows::bilinearRowClipped(origin, pitch, 0, w - 1, 0, h - 1, u, v, du, dv, inside, plain.data());
    EXPECT_EQ(fast, plain) << "a line of " << inside;
    sampledAndBlended(u, v, du, dv, inside);
    // Told that a run of pixels samples to one value, the row may store
    // that value there instead of sampling, never anywhere else: with a
    // value no sum gives, each pixel in the run is it or the sum, each one
    // outside the sum. Runs from and to the ends, block edges and mid-block.
    const int k = inside > 0 ? int(lrand48() % inside) : 0;
    const int runs[][2] = {{0, inside}, {0, k}, {k, inside}, {k / 2, k}, {8, 16}, {3, 19}, {1, inside - 1}};
    for (const auto& run : runs) {
      const eng::pixel_rows::FlatRun flat{run[0], run[1], 0x01020304u};
      std::vector<std::uint32_t> told(fast.size());
      eng::pixel_rows::bilinearRow(origin, pitch, u, v, du, dv, inside, told.data(), flat);
      for (int i = 0; i < inside; ++i) {
        const std::uint32_t got = told[std::size_t(i)];
        EXPECT_TRUE(got == plain[std::size_t(i)] || (i >= flat.from && i < flat.to && got == flat.value))
            << "pixel " << i << " of " << inside << " told [" << flat.from << ", " << flat.to << ")";
      }
    }

    // Down then across, against the same sums.
    const int row = int(lrand48() % (h + 1)) - 1;
    const std::uint32_t fy = std::uint32_t(lrand48() % 128);
    const std::int32_t step = std::int32_t(1 + lrand48() % 65536);
    const int pixels = std::min(n, int((std::int64_t(w) << 16) / step));
    std::vector<std::uint16_t> down(4 * std::size_t(w + 2)), downPlain(down.size());
    eng::pixel_rows::bilinearDown(origin + row * pitch - 1, origin + (row + 1) * pitch - 1, fy, w + 2, down.data());
    eng::pixel_rows::bilinearDownScalar(origin + row * pitch - 1, origin + (row + 1) * pitch - 1, fy, w + 2,
                                        downPlain.data());
    EXPECT_EQ(down, downPlain) << "down";
    std::vector<std::uint32_t> across(std::size_t(std::max(pixels, 0))), want(across.size());
    eng::pixel_rows::bilinearAcross(down.data(), 0, step, pixels, across.data());
    eng::pixel_rows::bilinearRowClipped(origin, pitch, 0, w - 1, 0, h - 1, -65536, std::int64_t(row) * 65536 + fy * 512,
                                        step, 0, pixels, want.data());
    EXPECT_EQ(across, want) << "across " << pixels << " by " << step;
  }
  // Hard lines: steps of nothing, of a hair, of about one texel either way
  // and turned by an eighth, from the readable corners and edges (column
  // and row -1, the last column and row) and from inside, every length.
  const std::int32_t steps[] = {0, 1, -1, 511, 65535, 65536, 65537, -65535, -65536, -65537, 46341, -46341};
  for (const std::int32_t du : steps)
    for (const std::int32_t dv : steps)
      for (const std::int32_t at : {0, 1, 2}) {
        auto start = [at](std::int32_t d, int size) {
          const std::int32_t low = -65536, high = (size << 16) - 1;
          return at == 2 ? (size << 15) + 12345 : (d < 0) == (at == 0) ? high : low;
        };
        const std::int32_t u = start(du, w), v = start(dv, h);
        for (int n = 1; n <= 24; ++n) {
          bool readable = true;
          for (std::int64_t i = 0; i < n; ++i) {
            const std::int64_t ui = u + i * du, vi = v + i * dv;
            readable = readable && ui >= -65536 && vi >= -65536 && (ui >> 16) < w && (vi >> 16) < h;
          }
          if (!readable) break;
          std::vector<std::uint32_t> fast(static_cast<std::size_t>(n)), plain(fast.size());
          eng::pixel_rows::bilinearRow(origin, pitch, u, v, du, dv, n, fast.data());
          eng::pixel_rows::bilinearRowClipped(origin, pitch, 0, w - 1, 0, h - 1, u, v, du, dv, n, plain.data());
          EXPECT_EQ(fast, plain) << n << " from " << u << ", " << v << " by " << du << ", " << dv;
          sampledAndBlended(u, v, du, dv, n);
        }
      }
  // Long lines of short steps, mostly through the flat parts, so that
  // flat runs of many blocks lie inside them, from and to their ends.
  for (int round = 0; round < 3000; ++round) {
    const std::int32_t du = std::int32_t(lrand48() % 80000) - 40000, dv = std::int32_t(lrand48() % 80000) - 40000;
    const std::int32_t u = std::int32_t(lrand48() % (w << 16)) - 65536, v = std::int32_t(lrand48() % (h << 16)) - 65536;
    int n = 0;
    for (const int most = 1 + int(lrand48() % 80); n < most; ++n) {
      const std::int64_t ui = u + std::int64_t(n) * du, vi = v + std::int64_t(n) * dv;
      if (ui < -65536 || vi < -65536 || (ui >> 16) >= w || (vi >> 16) >= h) break;
    }
    sampledAndBlended(u, v, du, dv, n);
  }
  // The far columns of a picture 32767 texels wide and the far rows of one
  // 32768 rows tall, up to column and row 32766, where texel indices made
  // from 16-bit halves would go wrong first, along lines either way.
  struct Far {
    int pitch, rows;
    std::int32_t u, v, du, dv;
  };
  const Far fars[] = {{32767, 3, 32765 << 16 | 0xFFFF, -60000, -70001, 6000},
                      {32767, 3, (32740 << 16) + 777, 0x9000, 70001, -3000},
                      {32767, 3, (32746 << 16) + 5, 0x7000, 65536, 0},
                      {4, 32768, 0x9ABC, 32765 << 16 | 0xFFFF, 3000, -65537},
                      {4, 32768, 0x4321, (32745 << 16) + 12345, -2000, 65536 + 4321}};
  for (const Far& far : fars) {
    // Row -1 is the first of the buffer and column -1 the texel before each
    // row (the one before the first row included).
    const std::vector<std::uint32_t> texels = randomTexels(far.pitch * far.rows + 1);
    const std::uint32_t* origin = texels.data() + 1 + far.pitch;
    for (const int n : {5, 20}) {
      std::vector<std::uint32_t> fast(static_cast<std::size_t>(n)), plain(fast.size());
      eng::pixel_rows::bilinearRow(origin, far.pitch, far.u, far.v, far.du, far.dv, n, fast.data());
      eng::pixel_rows::bilinearRowClipped(origin, far.pitch, -1, far.pitch - 1, -1, far.rows - 2, far.u, far.v,
                                          far.du, far.dv, n, plain.data());
      EXPECT_EQ(fast, plain) << n << " from " << far.u << ", " << far.v << " in a pitch of " << far.pitch;
    }
  }
}
TEST(PixelRowsTest, FastBilinearRowsMatchThePlainSums) { withEachRowCode(fastBilinearRowsMatchThePlainSums); }

// Each row's pixels within bounds along a texel axis, carried from row to
// row, against a search of every pixel of every row: steps along the row
// and from row to row of nothing, of a hair and of about a texel either
// way, with positions landing exactly on the bounds.
TEST(RowStepsTest, EachRowsStepsMatchTheOnesFoundPixelByPixel) {
  const std::int64_t steps[] = {0, 1, -1, 3, 65535, 65536, 65537, -65536, -65537, 46341, -46341, 1 << 20};
  const int width = 40;
  for (const std::int64_t d : steps)
    for (const std::int64_t rowStep : steps)
      for (const std::int64_t p : {std::int64_t(0), std::int64_t(-65536), std::int64_t(65536 * 20 - 1), std::int64_t(-3000000)}) {
        const std::int64_t lo = -65536, hi = 65536 * 20 - 1;
        eng::RowSteps walk(p, rowStep, d, lo, hi);
        for (int row = 0; row < 30; ++row, walk.nextRow()) {
          int first = width, end = 0;
          for (int k = 0; k < width; ++k) {
            const std::int64_t at = p + row * rowStep + k * d;
            if (at >= lo && at <= hi) first = std::min(first, k), end = k + 1;
          }
          if (first >= end) first = end = 0;
          int from = 0, to = width;
          walk.narrow(from, to);
          if (from >= to) from = to = 0;
          EXPECT_EQ(from, first) << "row " << row << " from " << p << " by " << d << ", " << rowStep;
          EXPECT_EQ(to, end) << "row " << row << " from " << p << " by " << d << ", " << rowStep;
        }
      }
}

// Each row's pixels within an octagon of texels, bounded in float four rows
// at a time, against a search of every pixel of every row: grown bounds
// hold every pixel within, and those they take in beyond lie no further out
// along any axis than `overshoot` says; shrunk bounds hold only pixels
// within. Turned, unturned and quarter-turned rows, shrunk and enlarged,
// over batches of rows that are not whole fours.
TEST(OctagonRowsTest, GrownBoundsHoldEveryPixelWithinAndShrunkOnesNoneOutside) {
  const int width = 70, rows = 61;
  const double degrees[] = {0, 0.004, 30, 45, 90, 137.5, -61};
  const double scales[] = {1, 0.07, 0.6, 3.1};  // pixels per texel
  for (const double angle : degrees)
    for (const double scale : scales) {
      const double r = angle * 3.14159265358979 / 180;
      const auto du = std::int64_t(std::lround(std::cos(r) / scale * 65536));
      const auto dv = std::int64_t(std::lround(std::sin(r) / scale * 65536));
      const std::int64_t duRow = -dv, dvRow = du;
      const std::int64_t u0 = 20 * 65536 - 35 * du - 30 * duRow + 12345, v0 = 15 * 65536 - 35 * dv - 30 * dvRow - 777;
      auto fixedAt = [](int texel) { return std::int64_t(texel) * 65536; };
      const eng::TexelOctagon o{8, 31, 4, 27, 17, 52, -13, 20};
      const eng::RowAxis axes[4] = {
          {u0, duRow, du, fixedAt(o.minX), fixedAt(o.maxX + 1) - 1},
          {v0, dvRow, dv, fixedAt(o.minY), fixedAt(o.maxY + 1) - 1},
          {u0 + v0, duRow + dvRow, du + dv, fixedAt(o.minS), fixedAt(o.maxS + 1) - 1},
          {u0 - v0, duRow - dvRow, du - dv, fixedAt(o.minD), fixedAt(o.maxD + 1) - 1}};
      for (const auto way : {eng::OctagonRows::Grow, eng::OctagonRows::Shrink}) {
        SCOPED_TRACE(testing::Message() << angle << " degrees, scale " << scale << (way ? ", shrunk" : ", grown"));
        const eng::OctagonRows octagon(axes, way, width);
        int from[rows + 3], to[rows + 3];
        for (int j0 = 0; j0 < rows; j0 += 13) octagon.rows(j0, std::min(13, rows - j0), from + j0, to + j0);
        for (int j = 0; j < rows; ++j) {
          const bool rowIn = j >= octagon.rowsFrom() && j < octagon.rowsTo();
          for (int k = 0; k < width; ++k) {
            bool within = true;
            double out = 0;  // how far the pixel lies beyond an axis's bounds, at most
            for (const eng::RowAxis& a : axes) {
              const std::int64_t at = a.p + j * a.rowStep + k * a.d;
              within = within && at >= a.lo && at <= a.hi;
              out = std::max(out, double(std::max(a.lo - at, at - a.hi)) / std::max(1.0, eng::OctagonRows::overshoot(a, rows)));
            }
            const bool taken = rowIn && k >= from[j] && k < to[j];
            if (way == eng::OctagonRows::Grow) {
              EXPECT_TRUE(taken || !within) << "row " << j << ", pixel " << k << " left out";
              EXPECT_TRUE(!taken || out < 1) << "row " << j << ", pixel " << k << " too far out";
            } else {
              EXPECT_TRUE(!taken || within) << "row " << j << ", pixel " << k << " taken in";
            }
          }
        }
      }
    }
}

// A frame's rows cut into rounds of bands by the work on each row: the
// bands follow each other without gap or overlap, each has a row while
// there are rows enough, and each holds its round's share of the work (a
// round half of the one before, shared by its threads) to within the row
// where it is cut. Even work, work heaped on a few rows, and fewer rows
// than bands.
TEST(BandSplitTest, BandsHoldTheirRoundsShareOfTheWork) {
  struct Case {
    const char* name;
    std::vector<double> work;
    int threads, rounds;
  };
  std::vector<double> heaped(300, 1.0);
  for (int y = 200; y < 220; ++y) heaped[std::size_t(y)] = 500;
  const Case cases[] = {
      {"even", std::vector<double>(640, 10.0), 4, 3},
      {"heaped", heaped, 4, 3},
      {"one thread", std::vector<double>(50, 1.0), 1, 1},
      {"two rounds", std::vector<double>(97, 3.0), 3, 2},
      {"few rows", std::vector<double>(5, 1.0), 4, 3},
      {"no rows", {}, 4, 3},
  };
  for (const Case& c : cases) {
    std::vector<int> tops;
    eng::band_split::cut(c.work, c.threads, c.rounds, tops);
    const int rows = int(c.work.size()), bands = c.threads * c.rounds;
    ASSERT_EQ(int(tops.size()), bands + 1) << c.name;
    EXPECT_EQ(tops.front(), 0) << c.name;
    EXPECT_EQ(tops.back(), rows) << c.name;
    double total = 0, heaviest = 0;
    for (double w : c.work) total += w, heaviest = std::max(heaviest, w);
    double whole = 0;
    for (int r = 0; r < c.rounds; ++r) whole += double(1 << (c.rounds - 1 - r));
    for (int b = 0; b < bands; ++b) {
      const int top = tops[std::size_t(b)], bottom = tops[std::size_t(b) + 1];
      EXPECT_LE(top, bottom) << c.name << " band " << b;
      if (rows >= bands) {
        EXPECT_LT(top, bottom) << c.name << " band " << b;
      }
      if (rows < 4 * bands) continue;  // too few rows to share the work finely
      double done = 0;
      for (int y = top; y < bottom; ++y) done += c.work[std::size_t(y)];
      const double share = double(1 << (c.rounds - 1 - b / c.threads)) / whole / c.threads * total;
      EXPECT_NEAR(done, share, 2 * heaviest) << c.name << " band " << b;
    }
  }
}

// What a picture looks like sampled between texels: on the pixel grid at
// scale 1 (also turned a quarter) an exact copy; half a pixel off the grid
// its edge pixels half covered, fading into the clear, with nothing beyond;
// and the switch for tests back to the nearest texel's hard edges.
TEST_F(RenderTest, PicturesOffThePixelGridGetSoftEdgesAndOnItStayExact) {
  auto& canvas = dynamic_cast<eng::SdlCanvas&>(device_->canvas());
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_RGBA32);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      auto* p = static_cast<unsigned char*>(s->pixels) + y * s->pitch + x * 4;
      p[0] = (unsigned char)(60 * x), p[1] = (unsigned char)(60 * y), p[2] = 200, p[3] = 255;
    }
  const eng::Image texels(s, "ramp");
  const Color4 clear{0, 0, 0, 255};
  auto draw = [&](const eng::Affine& at) {
    device_->beginFrame({960, 640}, clear);
    canvas.drawImage(texels, {0, 0, 4, 4}, {0, 0, 4, 4}, at, {255, 255, 255}, 255);
    return device_->readFrame();
  };
  // Design y runs up: the picture's top row lands on frame row 640 - 100 - 4.
  auto on = draw(eng::Affine::translation(100, 100));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(pixel(*on, 100 + x, 536 + y), pixel(texels, x, y)) << x << ", " << y;
  auto turned = draw(eng::Affine{0, -1, 1, 0, 100, 104});  // a quarter turn, still on the grid
  for (int i = 0; i < 4; ++i) EXPECT_EQ(pixel(*turned, 100 + i, 536), pixel(texels, 0, 3 - i)) << i;

  // Half a pixel right: each pixel is the mean of two texels; the first and
  // the one past the last are half texel, half clear.
  auto off = draw(eng::Affine::translation(100.5f, 100));
  const auto mean = [](int a, int b) { return (a + b + 1) / 2; };
  EXPECT_EQ(pixel(*off, 100, 537).b, mean(0, 200));
  EXPECT_EQ(pixel(*off, 101, 537).r, mean(0, 60));
  EXPECT_EQ(pixel(*off, 102, 537).r, mean(60, 120));
  EXPECT_EQ(pixel(*off, 104, 537).b, mean(200, 0));
  EXPECT_EQ(pixel(*off, 99, 537), clear);
  EXPECT_EQ(pixel(*off, 105, 537), clear);
  EXPECT_EQ(pixel(*off, 102, 535), clear);  // the row above the picture

  canvas.setNearestSampling(true);
  auto nearest = draw(eng::Affine::translation(100.5f, 100));
  EXPECT_EQ(pixel(*nearest, 100, 537), pixel(texels, 0, 1));  // pixel centres on texel edges round up
  EXPECT_EQ(pixel(*nearest, 103, 537), pixel(texels, 3, 1));
  EXPECT_EQ(pixel(*nearest, 104, 537), clear);
}

// Random pictures (opaque, soft-edged, with zero rows and runs), turned,
// scaled, mirrored, cut to part of the image, partly off the frame, tinted
// and faded, drawn by the fast canvas and by the reference one: every byte of
// the two frames agrees. The first picture of some frames is opaque and in
// step with the pixels, so the clear is left to the pixels it does not cover.
void fastPicturePathsDrawTheSamePixelsAsTheScalarReference() {
  srand48(11);
  std::vector<std::shared_ptr<eng::Image>> images;
  for (int i = 0; i < 8; ++i) {
    const int w = i == 0 ? 1 : 1 + int(lrand48() % 70), h = i == 0 ? 1 : 1 + int(lrand48() % 70);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        auto* p = static_cast<unsigned char*>(s->pixels) + y * s->pitch + x * 4;
        const float dx = float(x) - float(w) / 2, dy = float(y) - float(h) / 2;
        const float d = std::sqrt(dx * dx + dy * dy), r = float(std::min(w, h)) / 2;
        const int alpha[] = {255, d < r - 3 ? 255 : d < r ? int((r - d) * 85) : 0, y % 4 == 0 ? 0 : int(lrand48() % 256),
                             x < w / 3 ? 0 : 255};
        p[0] = (unsigned char)(lrand48() % 256), p[1] = (unsigned char)(lrand48() % 256), p[2] = (unsigned char)(lrand48() % 256);
        p[3] = (unsigned char)alpha[i % 4];
      }
    images.push_back(std::make_shared<eng::Image>(s, "random"));
  }
  const auto cover = eng::Image::solid(320, 200, kYellow, "cover");
  const eng::Size design{320, 200};
  for (const eng::Size frameSize : {eng::Size{320, 200}, eng::Size{411, 237}}) {
    auto fastDevice = eng::createRenderDevice(eng::RenderBackend::Headless, frameSize, "");
    auto slowDevice = eng::createRenderDevice(eng::RenderBackend::Headless, frameSize, "");
    ASSERT_TRUE(fastDevice && slowDevice);
    dynamic_cast<eng::SdlCanvas&>(slowDevice->canvas()).setScalarReference(true);
    for (int scene = 0; scene < 12; ++scene) {
      SCOPED_TRACE(testing::Message() << frameSize.width << " x " << frameSize.height << ", scene " << scene);
      const Color4 clear{(unsigned char)(lrand48() % 256), 40, 90, 255};
      fastDevice->beginFrame(design, clear);
      slowDevice->beginFrame(design, clear);
      struct Draw {
        const eng::Image* image;
        eng::Rect source, dest;
        eng::Affine toWorld;
        eng::Color3 tint;
        std::uint8_t opacity;
      };
      std::vector<Draw> draws;
      if (scene % 2 == 0) {
        // Opaque, in step with the pixels on the unstretched frame, all over it or only a part.
        const float x = scene % 4 ? float(lrand48() % 200) - 100 : 0, y = scene % 4 ? float(lrand48() % 120) - 60 : 0;
        draws.push_back({cover.get(), {0, 0, 320, 200}, {0, 0, 320, 200}, eng::Affine{1, 0, 0, 1, x, y}, {255, 255, 255}, 255});
      }
      for (int i = 0; i < 40; ++i) {
        const eng::Image& im = *images[std::size_t(lrand48() % long(images.size()))];
        const float w = float(im.width()), h = float(im.height());
        eng::Rect source{0, 0, w, h};
        if (lrand48() % 4 == 0) source = {float(lrand48() % im.width()), float(lrand48() % im.height()), w / 2 + 0.5f, h / 2 + 0.25f};
        const eng::Rect dest = lrand48() % 3 ? eng::Rect{0, 0, source.size.width, source.size.height}
                                             : eng::Rect{-5, -5, float(1 + lrand48() % 90), float(1 + lrand48() % 90)};
        const int kind = int(lrand48() % 4);
        const float turn = kind == 1 ? float(drand48() * 6.283) : kind == 2 ? float(lrand48() % 4) * 1.5707964f : 0.0f;
        const float sx = kind == 3 ? float(lrand48() % 2 ? -1 : 1) * float(0.4 + drand48() * 2) : 1;
        const float sy = kind == 3 ? float(0.4 + drand48() * 2) : 1;
        const eng::Affine m{std::cos(turn) * sx, std::sin(turn) * sx, -std::sin(turn) * sy, std::cos(turn) * sy,
                            float(lrand48() % 380) - 30, float(lrand48() % 260) - 30};
        const int look = int(lrand48() % 3);
        const eng::Color3 tint = look == 1 ? eng::Color3{(unsigned char)(lrand48() % 256), 255, 40} : eng::Color3{255, 255, 255};
        draws.push_back({&im, source, dest, m, tint, look == 2 ? (unsigned char)(1 + lrand48() % 254) : (unsigned char)255});
      }
      for (const Draw& d : draws) {
        fastDevice->canvas().drawImage(*d.image, d.source, d.dest, d.toWorld, d.tint, d.opacity);
        slowDevice->canvas().drawImage(*d.image, d.source, d.dest, d.toWorld, d.tint, d.opacity);
      }
      auto fast = fastDevice->readFrame(), slow = slowDevice->readFrame();
      ASSERT_TRUE(fast && slow);
      EXPECT_EQ(differingRows(*fast, *slow), 0) << "rows differ";
    }
  }
}
TEST_F(RenderTest, FastPicturePathsDrawTheSamePixelsAsTheScalarReference) {
  withEachRowCode(fastPicturePathsDrawTheSamePixelsAsTheScalarReference);
}

// Pictures whose clear margins and flat parts have different shapes (a
// soft disc, one clear on one side only, a flat one with a single different
// texel inside, one flat up to its edges, a flat diamond, part of a
// picture), turned by many angles, scaled, faded, tinted, off the pixel
// grid and across the frame's edges, hold every byte of the reference: a
// fast path that bounds a row's clear or flat pixels one texel wrong along
// any axis or diagonal differs.
void turnedPicturesOfClearMarginsAndFlatPartsDrawTheSamePixelsAsTheScalarReference() {
  auto picture = [](int w, int h, auto texel) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const Color4 c = texel(x, y);
        auto* p = static_cast<unsigned char*>(s->pixels) + y * s->pitch + x * 4;
        p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
      }
    return std::make_shared<eng::Image>(s, "shape");
  };
  const Color4 flat{30, 200, 90, 255};
  const auto disc = picture(40, 40, [&](int x, int y) {
    const float d = std::hypot(float(x) - 19.5f, float(y) - 19.5f);
    return Color4{flat.r, flat.g, flat.b, (unsigned char)(d < 15 ? 255 : d < 20 ? (20 - d) * 51 : 0)};
  });
  const auto oneSide = picture(30, 20, [&](int x, int y) {
    return x < 9 ? Color4{0, 0, 0, 0} : x < 12 ? Color4{200, 10, 10, (unsigned char)(60 * (x - 8) + y)} : flat;
  });
  const auto dotted = picture(32, 24, [&](int x, int y) { return x == 17 && y == 11 ? kRed : flat; });
  // Its flat part's corners cut off along both diagonals by single texels.
  const auto corners = picture(32, 24, [&](int x, int y) {
    return (x == 27 && y == 3) || (x == 5 && y == 19) || (x == 3 && y == 2) || (x == 29 && y == 21) ? kBlue : flat;
  });
  const auto edge = picture(24, 18, [&](int x, int y) {
    return x + y < 10 ? Color4{0, 0, 0, 0} : y > 14 ? Color4{10, 10, 250, (unsigned char)(50 * (y - 13))} : flat;
  });
  // Flat inside a diamond, so its flat part is bounded along the diagonals
  // by texels of other values.
  const auto diamond = picture(33, 33, [&](int x, int y) {
    const int d = std::abs(x - 16) + std::abs(y - 16);
    return d <= 13 ? flat : Color4{(unsigned char)(8 * x), 90, (unsigned char)(7 * y), (unsigned char)(255 - 6 * d)};
  });
  // Faint texels one clear texel from every edge, and (shrunk to 0.09)
  // pixels about eleven texels apart: the bounds on which pixels to sample
  // may be loose by up to a texel, into the border.
  const auto inset = picture(30, 26, [&](int x, int y) {
    if (x < 1 || y < 1 || x > 28 || y > 24) return Color4{0, 0, 0, 0};
    return x == 1 || y == 1 || x == 28 || y == 24 ? Color4{1, 2, 3, (unsigned char)(3 + x + y)} : flat;
  });
  const std::vector<std::pair<const eng::Image*, eng::Rect>> shapes = {
      {inset.get(), {0, 0, 30, 26}},
      {diamond.get(), {0, 0, 33, 33}},
      {disc.get(), {0, 0, 40, 40}},     {oneSide.get(), {0, 0, 30, 20}}, {dotted.get(), {0, 0, 32, 24}},
      {edge.get(), {0, 0, 24, 18}},     {corners.get(), {0, 0, 32, 24}}, {disc.get(), {7, 3, 25, 21.5f}},
      {dotted.get(), {12.5f, 6, 10, 11}},
  };
  struct Look {
    eng::Color3 tint;
    std::uint8_t opacity;
  };
  const Look looks[] = {{{255, 255, 255}, 255}, {{255, 255, 255}, 150}, {{180, 255, 60}, 255}};
  const float degrees[] = {0.01f, 30, 45, 90, 180.02f, -37};
  const float scales[] = {1, 2.3f, 0.6f, 0.09f};
  const eng::Size frameSize{240, 160};
  auto fastDevice = eng::createRenderDevice(eng::RenderBackend::Headless, frameSize, "");
  auto slowDevice = eng::createRenderDevice(eng::RenderBackend::Headless, frameSize, "");
  ASSERT_TRUE(fastDevice && slowDevice);
  dynamic_cast<eng::SdlCanvas&>(slowDevice->canvas()).setScalarReference(true);
  for (std::size_t shape = 0; shape < shapes.size(); ++shape)
    for (float scale : scales) {
      SCOPED_TRACE(testing::Message() << "shape " << shape << ", scale " << scale);
      for (eng::RenderDevice* device : {fastDevice.get(), slowDevice.get()}) {
        device->beginFrame(frameSize, {120, 40, 70, 255});
        int i = 0;
        for (float angle : degrees)
          for (const Look& look : looks) {
            const float r = angle * 3.14159265f / 180, s = scale * (i % 2 ? 1 : 1.07f);
            const eng::Affine at{std::cos(r) * s, std::sin(r) * s, -std::sin(r) * s, std::cos(r) * s,
                                 20.37f + float(i % 6) * 38, 25.61f + float(i / 6) * 40};
            const auto& [image, source] = shapes[shape];
            device->canvas().drawImage(*image, source, {0, 0, source.size.width, source.size.height}, at, look.tint,
                                       look.opacity);
            ++i;
          }
        // Centred on each edge of the frame, so that rows start or end
        // inside their flat parts.
        const eng::Vec2 centres[] = {{0.3f, 60}, {239.6f, 90}, {100, 0.4f}, {150, 159.7f}};
        for (std::size_t k = 0; k < std::size(centres); ++k) {
          const auto& [image, source] = shapes[shape];
          const float r = float(20 + 35 * k) * 3.14159265f / 180;
          const float a = std::cos(r) * scale, b = std::sin(r) * scale;
          const float hw = source.size.width / 2, hh = source.size.height / 2;
          const eng::Affine at{a, b, -b, a, centres[k].x - (a * hw - b * hh), centres[k].y - (b * hw + a * hh)};
          const Look& look = looks[k % std::size(looks)];
          device->canvas().drawImage(*image, source, {0, 0, source.size.width, source.size.height}, at, look.tint,
                                     look.opacity);
        }
      }
      auto fast = fastDevice->readFrame(), slow = slowDevice->readFrame();
      ASSERT_TRUE(fast && slow);
      EXPECT_EQ(differingRows(*fast, *slow), 0) << "rows differ";
    }
}
TEST_F(RenderTest, TurnedPicturesOfClearMarginsAndFlatPartsDrawTheSamePixelsAsTheScalarReference) {
  withEachRowCode(turnedPicturesOfClearMarginsAndFlatPartsDrawTheSamePixelsAsTheScalarReference);
}

// Pictures under later opaque ones are drawn only where they show: frames
// of opaque pictures over others (on the pixel grid, turned, scaled, tinted
// at full opacity, with transparent holes, cut to part of the image, partly
// off the frame) hold every byte of the reference, which draws everything.
// Those that must not hide: faded ones, and opaque ones with a single texel
// of alpha 254, under which the white below must still show through.
TEST_F(RenderTest, PicturesUnderOpaqueOnesDrawTheSamePixelsAsTheScalarReference) {
  srand48(23);
  const auto opaque = randomPicture(200, 150, [](int, int) { return 255; });
  const auto holes = randomPicture(180, 180, [](int x, int y) {
    const int dx = x % 60 - 30, dy = y % 60 - 30, d2 = dx * dx + dy * dy;  // a hole in each of nine squares
    return d2 < 100 ? 0 : d2 < 160 ? 128 : 255;
  });
  const auto almost = randomPicture(160, 160, [](int x, int y) { return x == 80 && y == 80 ? 254 : 255; });
  const auto soft = randomPicture(64, 64, [](int x, int y) { return std::min(255, 8 * std::min({x, y, 63 - x, 63 - y})); });
  // One colour inside a soft edge: sampled turned, most of each row is the one value.
  const auto disc = [] {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 90, 90, 32, SDL_PIXELFORMAT_RGBA32);
    for (int y = 0; y < 90; ++y)
      for (int x = 0; x < 90; ++x) {
        const float d = std::hypot(float(x) - 44.5f, float(y) - 44.5f);
        auto* p = static_cast<unsigned char*>(s->pixels) + y * s->pitch + x * 4;
        p[0] = 40, p[1] = 170, p[2] = 220, p[3] = (unsigned char)(d < 38 ? 255 : d < 45 ? (45 - d) * 36 : 0);
      }
    return std::make_shared<eng::Image>(s, "disc");
  }();
  // Under every scene, alternately: a pixel wrongly left undrawn keeps the
  // last scene's colour.
  const auto white = eng::Image::solid(400, 300, kWhite, "white");
  const auto pale = eng::Image::solid(400, 300, {200, 255, 230, 255}, "pale");
  struct Draw {
    const eng::Image* image;
    eng::Rect source;
    eng::Affine at;
    eng::Color3 tint = {255, 255, 255};
    std::uint8_t opacity = 255;
  };
  auto whole = [](const eng::Image& im) { return eng::Rect{0, 0, float(im.width()), float(im.height())}; };
  auto turned = [](float degrees, float scale, float x, float y) {
    const float r = degrees * 3.14159265f / 180;
    return eng::Affine{std::cos(r) * scale, std::sin(r) * scale, -std::sin(r) * scale, std::cos(r) * scale, x, y};
  };
  const eng::Color3 tint{200, 90, 255};
  const std::vector<std::vector<Draw>> tops = {
      {{opaque.get(), whole(*opaque), eng::Affine::translation(60, 50)}},                     // on the grid
      {{opaque.get(), whole(*opaque), eng::Affine::translation(-50, 180)}},                   // partly off the frame
      {{opaque.get(), whole(*opaque), turned(30, 1.3f, 150, 20)}},                            // turned and scaled
      {{opaque.get(), whole(*opaque), eng::Affine{1.7f, 0, 0, 1.25f, 20.3f, 30.6f}}},         // scaled, off the grid
      {{opaque.get(), whole(*opaque), eng::Affine::translation(100, 80), tint}},              // tinted, full opacity
      {{opaque.get(), whole(*opaque), turned(-12, 1.1f, 90, 60), tint}},
      {{opaque.get(), whole(*opaque), eng::Affine::translation(60, 50), {255, 255, 255}, 254}},  // faded
      {{opaque.get(), whole(*opaque), turned(45, 1, 200, 20), tint, 200}},
      {{holes.get(), whole(*holes), eng::Affine::translation(110, 60)}},                      // transparent holes
      {{holes.get(), whole(*holes), turned(20, 1.2f, 140, 10)}},
      {{holes.get(), {30.5f, 20, 140, 130.5f}, eng::Affine{1.4f, 0, 0, 1.4f, -30, 20}}},      // part of the image
      {{opaque.get(), {10, 10, 150, 100}, eng::Affine::translation(250, 150)}},               // ... and off the frame
      {{almost.get(), whole(*almost), eng::Affine::translation(120, 70)}},                    // one texel of 254
      {{almost.get(), whole(*almost), turned(25, 1, 160, 40)}},
      {{almost.get(), whole(*almost), eng::Affine{1.5f, 0, 0, 1.5f, 80, 30}}},
      // Turned ones of one colour under holes: runs of them visible inside their flat parts.
      {{disc.get(), whole(*disc), turned(33, 1.6f, 60, 40)},
       {disc.get(), whole(*disc), turned(-20, 1, 200, 90), tint, 170},
       {holes.get(), whole(*holes), turned(4, 1.1f, 50, 30)}},
      // Several at once, each partly over the others.
      {{opaque.get(), whole(*opaque), eng::Affine::translation(0, 0)},
       {holes.get(), whole(*holes), turned(10, 1, 120, 40)},
       {almost.get(), whole(*almost), eng::Affine::translation(200, 100), tint},
       {opaque.get(), {20, 20, 120, 90}, turned(-30, 1.5f, 60, 100)}},
  };
  const eng::Size design{400, 300};
  for (const eng::Size frameSize : {eng::Size{400, 300}, eng::Size{411, 237}}) {
    auto fastDevice = eng::createRenderDevice(eng::RenderBackend::Headless, frameSize, "");
    auto slowDevice = eng::createRenderDevice(eng::RenderBackend::Headless, frameSize, "");
    ASSERT_TRUE(fastDevice && slowDevice);
    dynamic_cast<eng::SdlCanvas&>(slowDevice->canvas()).setScalarReference(true);
    for (std::size_t scene = 0; scene < tops.size(); ++scene) {
      SCOPED_TRACE(testing::Message() << frameSize.width << " x " << frameSize.height << ", scene " << scene);
      // A colour all over (first, so it also stands in for the clear),
      // small pictures on it, the scene's pictures, and small ones on top.
      const eng::Image& under = scene % 2 ? *pale : *white;
      std::vector<Draw> draws = {{&under, whole(under), eng::Affine::identity()}};
      auto small = [&] {
        for (int i = 0; i < 12; ++i)
          draws.push_back({soft.get(), whole(*soft), turned(float(lrand48() % 4) * 20, 1, float(lrand48() % 400) - 40,
                                                            float(lrand48() % 300) - 40),
                           {255, 255, 255}, (unsigned char)(i % 3 ? 255 : 150)});
      };
      small();
      draws.insert(draws.end(), tops[scene].begin(), tops[scene].end());
      small();
      for (eng::RenderDevice* device : {fastDevice.get(), slowDevice.get()}) {
        device->beginFrame(design, kBlack);
        for (const Draw& d : draws)
          device->canvas().drawImage(*d.image, d.source, {0, 0, d.source.size.width, d.source.size.height}, d.at,
                                     d.tint, d.opacity);
      }
      auto fast = fastDevice->readFrame(), slow = slowDevice->readFrame();
      ASSERT_TRUE(fast && slow);
      EXPECT_EQ(differingRows(*fast, *slow), 0) << "rows differ";
    }
  }
  // The texel of alpha 254 over white: the white shows through it.
  auto device = eng::createRenderDevice(eng::RenderBackend::Headless, {400, 300}, "");
  ASSERT_TRUE(device);
  device->beginFrame(design, kBlack);
  device->canvas().drawImage(*white, whole(*white), whole(*white), eng::Affine::identity(), {255, 255, 255}, 255);
  device->canvas().drawImage(*almost, whole(*almost), whole(*almost), eng::Affine::translation(120, 70), {255, 255, 255},
                             255);
  auto frame = device->readFrame();
  ASSERT_TRUE(frame);
  // Texel (80, 80) lands on pixel (200, 300 - 70 - 160 + 80).
  const Color4 seen = pixel(*frame, 200, 150), texel = pixel(*almost, 80, 80);
  // Each channel premultiplied by 254 / 255, plus 1 / 255 of the white.
  auto through = [](int c) { return int(eng::pixel_rows::scaleLanes(std::uint32_t(c), 254)) + 1; };
  EXPECT_EQ(seen.r, through(texel.r));
  EXPECT_EQ(seen.g, through(texel.g));
  EXPECT_EQ(seen.b, through(texel.b));
}

// Many small pictures with opaque parts (each hides a box of its opaque
// pixels from those below it), over a background and over each other,
// turned, scaled, off the pixel grid, tinted, faded (hiding nothing), cut
// by the frame's edges, in a frame large enough to be drawn in several
// bands: a box that reaches one pixel beyond the opaque ones, a faded or
// tinted picture that hides, or a picture seen in one band but wholly
// hidden in the next drawn wrongly, differs from the reference.
TEST_F(RenderTest, SmallOpaquePicturesOverOthersDrawTheSamePixelsAsTheScalarReference) {
  srand48(31);
  const std::vector<std::shared_ptr<eng::Image>> smalls = {
      randomPicture(64, 64, [](int x, int y) {  // a disc with a soft edge
        const float d = std::hypot(float(x) - 31.5f, float(y) - 31.5f);
        return d < 28 ? 255 : d < 32 ? int((32 - d) * 63) : 0;
      }),
      randomPicture(23, 37, [](int, int) { return 255; }),
      randomPicture(50, 30, [](int x, int) { return x < 20 ? 255 : 100; }),  // opaque on one side only
      randomPicture(70, 70, [](int x, int y) { return (x / 10 + y / 10) % 2 ? 255 : 0; }),
      randomPicture(2, 2, [](int, int) { return 255; }),
  };
  const auto under = eng::Image::solid(520, 330, {30, 200, 90, 255}, "under");
  const eng::Size design{520, 330};
  for (const eng::Size frameSize : {eng::Size{520, 330}, eng::Size{611, 347}}) {
    auto fastDevice = eng::createRenderDevice(eng::RenderBackend::Headless, frameSize, "");
    auto slowDevice = eng::createRenderDevice(eng::RenderBackend::Headless, frameSize, "");
    ASSERT_TRUE(fastDevice && slowDevice);
    dynamic_cast<eng::SdlCanvas&>(slowDevice->canvas()).setScalarReference(true);
    for (int scene = 0; scene < 8; ++scene) {
      SCOPED_TRACE(testing::Message() << frameSize.width << " x " << frameSize.height << ", scene " << scene);
      for (eng::RenderDevice* device : {fastDevice.get(), slowDevice.get()}) device->beginFrame(design, kBlack);
      // The first half of the scenes on the background, the others on the clear.
      struct Draw {
        const eng::Image* image;
        eng::Affine at;
        eng::Color3 tint;
        std::uint8_t opacity;
      };
      std::vector<Draw> draws;
      if (scene < 4) draws.push_back({under.get(), eng::Affine::identity(), {255, 255, 255}, 255});
      for (int i = 0; i < 90; ++i) {
        const eng::Image* im = smalls[std::size_t(lrand48() % long(smalls.size()))].get();
        const int kind = int(lrand48() % 5);
        const float turn = kind == 1 ? float(drand48() * 6.283) : kind == 2 ? float(lrand48() % 4) * 1.5707964f : 0.0f;
        const float scale = kind == 3 ? float(0.5 + drand48() * 2) : 1;
        const float off = kind == 4 ? float(drand48()) : 0;  // off the pixel grid
        const float x = float(lrand48() % 600) - 60 + off, y = float(lrand48() % 400) - 60 + off;
        const eng::Affine at{std::cos(turn) * scale, std::sin(turn) * scale, -std::sin(turn) * scale,
                             std::cos(turn) * scale, x, y};
        const int look = int(lrand48() % 4);
        const eng::Color3 tint = look == 1 ? eng::Color3{(unsigned char)(lrand48() % 256), 255, 40} : eng::Color3{255, 255, 255};
        draws.push_back({im, at, tint, look == 2 ? (unsigned char)(200 + lrand48() % 55) : (unsigned char)255});
      }
      for (eng::RenderDevice* device : {fastDevice.get(), slowDevice.get()})
        for (const Draw& d : draws) {
          const eng::Rect whole{0, 0, float(d.image->width()), float(d.image->height())};
          device->canvas().drawImage(*d.image, whole, whole, d.at, d.tint, d.opacity);
        }
      auto fast = fastDevice->readFrame(), slow = slowDevice->readFrame();
      ASSERT_TRUE(fast && slow);
      EXPECT_EQ(differingRows(*fast, *slow), 0) << "rows differ";
    }
  }
}

// Unturned pictures on the pixel grid draw texel row after texel row
// without working each row out: tall ones reaching far past the frame's
// top and bottom, mirrored top to bottom, a hair off the grid either way,
// cut to fractional rows, with clear rows and columns, tinted, faded,
// opaque (copied), and, on a frame squeezed to half height, two texel rows
// per pixel row, hold every byte of the reference, and so do the pictures
// under wide ones that hide their opaque pixels: a row drawn or hidden from
// the texel row next to its own, or one too many or too few at an end,
// differs.
TEST_F(RenderTest, PicturesRowForRowOnThePixelGridDrawTheSamePixelsAsTheScalarReference) {
  srand48(41);
  const auto tall = randomPicture(37, 700, [](int x, int y) { return y % 7 == 3 || x < 5 ? 0 : int(lrand48() % 256); });
  const auto opaque = randomPicture(50, 420, [](int, int) { return 255; });
  // Wide ones hide what is under their opaque texels, row by row.
  const auto wideOpaque = randomPicture(150, 200, [](int, int) { return 255; });
  const auto wideHoles = randomPicture(160, 260, [](int x, int y) { return (x / 16 + y / 9) % 3 ? 255 : 0; });
  struct Draw {
    const eng::Image* image;
    eng::Rect source;
    eng::Affine at;
    eng::Color3 tint;
    std::uint8_t opacity;
  };
  const eng::Color3 plain{255, 255, 255}, tint{90, 255, 170};
  const std::vector<Draw> draws = {
      {tall.get(), {0, 0, 37, 700}, eng::Affine::translation(10, -200), plain, 255},
      {tall.get(), {0, 0, 37, 700}, eng::Affine::translation(60.0009f, -150.0009f), plain, 255},
      {tall.get(), {0, 0, 37, 700}, eng::Affine::translation(110, -90.0008f), tint, 255},
      {tall.get(), {0, 0, 37, 700}, eng::Affine{1, 0, 0, -1, 160, 520.0009f}, plain, 170},  // mirrored
      {tall.get(), {3, 4.5f, 30, 600.25f}, eng::Affine::translation(210, -250), plain, 255},  // fractional rows
      {tall.get(), {0, 101.75f, 37, 80.5f}, eng::Affine{1, 0, 0, -1, 255, 210}, tint, 200},
      {wideHoles.get(), {0, 0, 160, 260}, eng::Affine{1, 0, 0, -1, 40, 280.0008f}, plain, 255},
      {wideOpaque.get(), {0, 0, 150, 200}, eng::Affine{1, 0, 0, -1, 100, 330}, tint, 255},
      {wideOpaque.get(), {0, 20.5f, 150, 120}, eng::Affine::translation(190, -30.0009f), plain, 255},
      {opaque.get(), {0, 0, 50, 420}, eng::Affine::translation(300, -60), plain, 255},       // copied
      {opaque.get(), {0, 0, 50, 420}, eng::Affine{1, 0, 0, -1, 345, 380.0007f}, plain, 255},
      {opaque.get(), {0, 7.5f, 50, 200}, eng::Affine::translation(-20, 150), plain, 255},
  };
  const eng::Size design{400, 300};
  for (const eng::Size frameSize : {eng::Size{400, 300}, eng::Size{400, 150}}) {
    SCOPED_TRACE(testing::Message() << frameSize.width << " x " << frameSize.height);
    auto fastDevice = eng::createRenderDevice(eng::RenderBackend::Headless, frameSize, "");
    auto slowDevice = eng::createRenderDevice(eng::RenderBackend::Headless, frameSize, "");
    ASSERT_TRUE(fastDevice && slowDevice);
    dynamic_cast<eng::SdlCanvas&>(slowDevice->canvas()).setScalarReference(true);
    for (eng::RenderDevice* device : {fastDevice.get(), slowDevice.get()}) {
      device->beginFrame(design, {20, 60, 120, 255});
      for (const Draw& d : draws)
        device->canvas().drawImage(*d.image, d.source, {0, 0, d.source.size.width, d.source.size.height}, d.at, d.tint,
                                   d.opacity);
    }
    auto fast = fastDevice->readFrame(), slow = slowDevice->readFrame();
    ASSERT_TRUE(fast && slow);
    EXPECT_EQ(differingRows(*fast, *slow), 0) << "rows differ";
  }
}

TEST_F(RenderTest, FramesStartFromTheClearColourWhateverIsDrawnFirst) {
  // Nothing drawn, a fill first, a picture covering only part of the frame
  // first, an opaque picture covering all of it, and broken pictures.
  auto& canvas = device_->canvas();
  const auto red = eng::Image::solid(10, 10, kRed, "red");
  const Color4 clear{10, 20, 30, 255};
  device_->beginFrame({960, 640}, clear);
  EXPECT_TRUE(near(pixel(*device_->readFrame(), 5, 5), clear));
  device_->beginFrame({960, 640}, clear);
  canvas.fillRect({0, 0, 10, 10}, eng::Affine::identity(), kGreen);
  auto filled = device_->readFrame();
  EXPECT_TRUE(near(pixel(*filled, 5, 635), kGreen));
  EXPECT_TRUE(near(pixel(*filled, 500, 300), clear));
  device_->beginFrame({960, 640}, clear);
  canvas.drawImage(*red, {0, 0, 10, 10}, {0, 0, 100, 100}, eng::Affine::identity(), {255, 255, 255}, 255);
  auto part = device_->readFrame();
  EXPECT_TRUE(near(pixel(*part, 15, 625), kRed));
  EXPECT_TRUE(near(pixel(*part, 500, 300), clear));
  EXPECT_TRUE(near(pixel(*part, 5, 5), clear));
  device_->beginFrame({960, 640}, clear);
  canvas.drawImage(*red, {0, 0, 10, 10}, {0, 0, 960, 640}, eng::Affine::identity(), {255, 255, 255}, 255);
  EXPECT_TRUE(near(pixel(*device_->readFrame(), 900, 600), kRed));
  // Pictures whose transform has gone infinite or NaN draw nothing.
  device_->beginFrame({960, 640}, clear);
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  for (const eng::Affine& broken : {eng::Affine{1, 0, 0, 1, nan, 0}, eng::Affine{inf, 0, 0, 1, 0, 0},
                                    eng::Affine{1, nan, 0, 1, 0, 0}, eng::Affine{1, 0, 0, 1, 0, -inf}})
    canvas.drawImage(*red, {0, 0, 10, 10}, {0, 0, 960, 640}, broken, {255, 255, 255}, 255);
  EXPECT_TRUE(near(pixel(*device_->readFrame(), 480, 320), clear));
}

}  // namespace
