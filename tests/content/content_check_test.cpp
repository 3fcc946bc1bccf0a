// The content check: every scene file the game loads, with the node names,
// bone chains, animations and paused frames the screens use, and the poses
// the screens rely on (buttons out of reach while a popup is hidden, roots
// that coincide with the screen, ...). Every other picture, sound and
// particle file the screens name must exist and be usable.
//
// Adding a scene file is one row in kScenes; adding a loose file is one row
// in kFiles.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <iomanip>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/files/content_paths.h"
#include "engine/image/image.h"
#include "engine/particles/emitter.h"
#include "engine/scene/picture.h"
#include "engine/scene/stage.h"
#include "engine/scenefile/scene_file.h"
#include "tests/harness/harness.h"

namespace {

using eng::Node;
using eng::Rect;
using eng::SceneFile;
using eng::Timeline;

constexpr Rect kScreen{0, 0, 960, 640};

// How a screen places the file's root before it runs the timeline.
enum class Placement {
  Origin,    // added as it is: position (0, 0), anchor (0, 0)
  Centred,   // position (480, 320), anchor (0.5, 0.5)
};

struct Loaded {
  Node* root;
  Timeline* timeline;
  // Plays an animation once to its end.
  void playToEnd(const std::string& name);
  // The node at a path "a/b/c" below the root.
  Node* at(const std::string& path) const;
};

struct SceneRow {
  const char* file;
  const char* usedBy;
  Placement placement;
  std::vector<std::string> nodes;             // paths below the root: "text/yes"
  std::vector<std::string> pictures;          // paths that must be pictures
  std::vector<std::string> particles;         // paths that must be particle systems
  std::vector<std::vector<std::string>> bones;  // chains; all but the last link are bones
  std::vector<std::string> animations;
  std::vector<int> pausedFrames;              // frames a screen pauses at
  bool rootIsScreenSized;                     // a 960 x 640 root
  std::function<void(Loaded&)> poses;         // the file's own conditions
};

void PrintTo(const SceneRow& row, std::ostream* os) { *os << row.file << " (" << row.usedBy << ")"; }

// --- helpers for the pose conditions -----------------------------------------

// Whether a node's box (in design space) lies wholly off the screen.
bool offScreen(Node* n) {
  const Rect r = n->worldBoundingBox();
  return r.maxX() < kScreen.minX() || r.minX() > kScreen.maxX() || r.maxY() < kScreen.minY() ||
         r.minY() > kScreen.maxY();
}
// Whether it lies wholly on the screen.
bool onScreen(Node* n) {
  const Rect r = n->worldBoundingBox();
  return r.minX() >= 0 && r.maxX() <= 960 && r.minY() >= 0 && r.maxY() <= 640;
}

Node* Loaded::at(const std::string& path) const {
  Node* n = root;
  std::size_t begin = 0;
  while (begin <= path.size()) {
    std::size_t end = path.find('/', begin);
    if (end == std::string::npos) end = path.size();
    n = SceneFile::child(n, path.substr(begin, end - begin));
    begin = end + 1;
  }
  return n;
}

void Loaded::playToEnd(const std::string& name) {
  timeline->play(name, false);
  const auto& a = timeline->animation(name);
  const int steps = int((a.last - a.first) / timeline->frameRate() * 30) + 2;
  for (int i = 0; i < steps; ++i) eng::Engine::instance().step(harness::kFrame);
  ASSERT_FALSE(timeline->playing()) << name;
}

std::vector<std::string> tiles(int from, int to) {
  std::vector<std::string> names;
  for (int i = from; i <= to; ++i) names.push_back("exitAd_" + std::to_string(i));
  return names;
}

std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

void expectVisible(Loaded& s, const std::vector<std::string>& paths, bool visible, const std::string& when) {
  for (const std::string& p : paths) EXPECT_EQ(s.at(p)->visible(), visible) << p << " " << when;
}

// --- the scene files ---------------------------------------------------------------

const std::vector<SceneRow>& scenes() {
  static const std::vector<SceneRow> rows = {
      {"promotion/loadingSc.csb", "splash", Placement::Origin,
       {}, {}, {}, {},
       {"loadingAni", "Empty"}, {}, true,
       [](Loaded& s) {
         // "loadingAni" is a loop: its last frame's pose is its first's.
         const auto& a = s.timeline->animation("loadingAni");
         std::vector<float> first, last;
         for (float frame : {float(a.first), float(a.last)}) {
           s.timeline->gotoFrameAndPause(frame);
           std::vector<float>& v = frame == a.first ? first : last;
           for (Node* c : s.root->children()) v.insert(v.end(), {c->position().x, c->position().y, c->scaleX(),
                                                                  c->rotation(), float(c->opacity())});
         }
         EXPECT_EQ(first, last);
         // The loading picture covers the screen.
         bool covered = false;
         for (Node* c : s.root->children()) covered |= c->boundingBox() == kScreen;
         EXPECT_TRUE(covered);
       }},
      {"promotion/BigBannerland.csb", "big banner", Placement::Centred,
       {"cross", "white"}, {"white"}, {}, {},
       {"ShowAdd", "Empty"}, {0}, true,
       [](Loaded& s) {
         s.timeline->gotoFrameAndPause(0);
         s.playToEnd("ShowAdd");
         expectVisible(s, {"cross", "white"}, true, "after ShowAdd");
         // The screen moves the close button 90 down; it must then be on screen.
         Node* cross = s.at("cross");
         cross->setPosition(cross->position().x, cross->position().y - 90);
         EXPECT_TRUE(onScreen(cross));
         EXPECT_TRUE(onScreen(s.at("white")));
         s.playToEnd("Empty");
         expectVisible(s, {"cross", "white"}, false, "after Empty");
       }},
      {"promotion/moreappPromotionland.csb", "more-apps screen", Placement::Centred,
       join({"crossbtn", "nextbtn", "backbtn"}, tiles(0, 10)), tiles(0, 10), {}, {},
       {"showScreen", "nextScreen", "Empty"}, {0}, true,
       [](Loaded& s) {
         s.timeline->gotoFrameAndPause(0);
         s.playToEnd("showScreen");
         expectVisible(s, join({"crossbtn", "nextbtn"}, tiles(0, 5)), true, "on the first page");
         expectVisible(s, join({"backbtn"}, tiles(6, 10)), false, "on the first page");
         s.playToEnd("nextScreen");
         expectVisible(s, join({"crossbtn", "backbtn"}, tiles(6, 10)), true, "on the second page");
         expectVisible(s, join({"nextbtn"}, tiles(0, 5)), false, "on the second page");
         s.playToEnd("nextScreen");  // again on the second page: the same page
         expectVisible(s, tiles(6, 10), true, "after a second nextScreen");
         s.playToEnd("showScreen");
         expectVisible(s, tiles(0, 5), true, "back on the first page");
         for (const std::string& t : join({"crossbtn", "nextbtn", "backbtn"}, tiles(0, 10)))
           EXPECT_TRUE(onScreen(s.at(t))) << t;
         s.playToEnd("Empty");
         expectVisible(s, join({"crossbtn", "nextbtn", "backbtn"}, tiles(0, 10)), false, "after Empty");
       }},
      {"exitMenu.csb", "exit menu", Placement::Centred,
       {"text", "text/yes", "text/no"}, {}, {}, {},
       {"exitIn", "exitOut"}, {0}, true,
       [](Loaded& s) {
         s.timeline->gotoFrameAndPause(0);
         EXPECT_TRUE(offScreen(s.at("text"))) << "at frame 0";
         s.playToEnd("exitIn");
         EXPECT_TRUE(onScreen(s.at("text"))) << "after exitIn";
         s.playToEnd("exitOut");
         EXPECT_TRUE(offScreen(s.at("text"))) << "after exitOut";
       }},
      {"Armatures/black.csb", "exit menu dimmer", Placement::Centred,
       {}, {}, {}, {},
       {}, {}, true,
       [](Loaded& s) {
         bool covered = false;
         for (Node* c : s.root->children()) {
           const Rect r = c->worldBoundingBox();
           covered |= r.minX() <= 0 && r.minY() <= 0 && r.maxX() >= 960 && r.maxY() >= 640 && c->visible() &&
                      c->opacity() > 0;
         }
         EXPECT_TRUE(covered);
       }},
      {"levelUpMenu_0.csb", "level-up menu", Placement::Centred,
       {"replay", "home", "next_btn", "capture", "popup", "popup/Text", "heart0", "heart1", "star"},
       {"popup/Text"}, {"heart0", "heart1", "star"}, {},
       {"ToyRewardGiven", "TextAni"}, {}, true,
       [](Loaded& s) {
         s.playToEnd("ToyRewardGiven");
         for (const char* b : {"replay", "home", "next_btn", "capture"}) {
           EXPECT_TRUE(s.at(b)->visible()) << b;
           EXPECT_TRUE(onScreen(s.at(b))) << b;
           EXPECT_EQ(s.at(b)->opacity(), 255) << b;
         }
         // The last activity hides the next button and the camera and gives
         // the text another picture; the animations must not undo that.
         for (const char* b : {"next_btn", "capture"}) {
           s.at(b)->setVisible(false);
           s.at(b)->setScale(0);
         }
         static_cast<eng::Picture*>(s.at("popup/Text"))->setPicture("levelUp/text2.png");
         s.timeline->play("TextAni", true);
         for (int i = 0; i < 150; ++i) eng::Engine::instance().step(harness::kFrame);
         for (const char* b : {"next_btn", "capture"}) {
           EXPECT_FALSE(s.at(b)->visible()) << b;
           EXPECT_EQ(s.at(b)->scale(), 0) << b;
         }
         EXPECT_EQ(static_cast<eng::Picture*>(s.at("popup/Text"))->file(), "levelUp/text2.png");
       }},
      {"snapShot.csb", "snapshot popup", Placement::Origin,
       {"frame", "frame/pic", "frame/save", "frame/cross"}, {"frame/pic"}, {}, {},
       {"snap", "snapOut"}, {0}, true,
       [](Loaded& s) {
         // At rest (as loaded: the ship-repair scene plays nothing) and at
         // frame 0 the frame lies off screen.
         EXPECT_TRUE(offScreen(s.at("frame"))) << "as loaded";
         s.timeline->gotoFrameAndPause(0);
         EXPECT_TRUE(offScreen(s.at("frame"))) << "at frame 0";
         s.playToEnd("snap");
         for (const char* n : {"frame/save", "frame/cross", "frame/pic"}) EXPECT_TRUE(onScreen(s.at(n))) << n;
         s.playToEnd("snapOut");
         EXPECT_TRUE(offScreen(s.at("frame"))) << "after snapOut";
       }},
  };
  return rows;
}

// --- loose files -------------------------------------------------------------------

enum class Kind { Picture, Sound, Particles };

struct FileRow {
  const char* name;
  Kind kind;
  eng::Size size;  // pictures: the size a screen relies on, or {0, 0} for any
};

void PrintTo(const FileRow& row, std::ostream* os) { *os << row.name; }

const std::vector<FileRow>& files() {
  static const std::vector<FileRow> rows = {
      {"black.png", Kind::Picture, {960, 640}},
      {"home.png", Kind::Picture, {}},
      {"next.png", Kind::Picture, {}},
      {"camera.png", Kind::Picture, {}},
      {"hand-XS.png", Kind::Picture, {}},
      {"soundOn.png", Kind::Picture, {}},
      {"soundOff.png", Kind::Picture, {}},
      {"promotion/Adloading/bg.png", Kind::Picture, {960, 640}},  // covers the screen from (0, 0)
      {"promotion/Adloading/strip.png", Kind::Picture, {}},
      {"promotion/Adloading/bar.png", Kind::Picture, {}},
      {"privecypolicy/white.png", Kind::Picture, {960, 640}},
      {"privecypolicy/backPenal.png", Kind::Picture, {}},
      {"privecypolicy/cross.png", Kind::Picture, {}},
      {"levelUp/text2.png", Kind::Picture, {}},
      {"bg.mp3", Kind::Sound, {}},
      {"sounds/selection.mp3", Kind::Sound, {}},
      {"sounds/congratulation.mp3", Kind::Sound, {}},
      {"sounds/completion.mp3", Kind::Sound, {}},
      {"sounds/camera.mp3", Kind::Sound, {}},
      {"sounds/save.mp3", Kind::Sound, {}},
      {"particles/explosion.plist", Kind::Particles, {}},
      {"particles/moveParticle.plist", Kind::Particles, {}},
      {"particles/playHeart.plist", Kind::Particles, {}},
      {"particles/tinyExp.plist", Kind::Particles, {}},
      {"particles/DressUpEnd.plist", Kind::Particles, {}},
  };
  return rows;
}

class ContentCheck : public harness::EngineTest {
 protected:
  void SetUp() override {
    harness::EngineTest::SetUp();
    // The game's search paths, so names without their folder resolve as in
    // the game.
    for (const char* p : {"Armatures", "misc", "scenes", "sounds", "starsPop", "promotion"})
      eng::ContentPaths::instance().addSearchPath(p);
    stage_ = eng::Stage::create();
    run(stage_);
  }
  eng::Stage* stage_ = nullptr;
};

class SceneFileCheck : public ContentCheck, public ::testing::WithParamInterface<SceneRow> {};

TEST_P(SceneFileCheck, HoldsWhatTheScreenUses) {
  const SceneRow& row = GetParam();
  Loaded s{SceneFile::loadNode(row.file), SceneFile::loadTimeline(row.file)};
  if (row.placement == Placement::Centred) {
    s.root->setPosition(480, 320);
    s.root->setAnchor({0.5f, 0.5f});
  }
  if (row.rootIsScreenSized) {
    EXPECT_EQ(s.root->contentSize(), eng::Size(960, 640));
  }
  for (const std::string& p : row.nodes) EXPECT_NE(s.at(p), nullptr);
  for (const std::string& p : row.pictures) EXPECT_NE(dynamic_cast<eng::Picture*>(s.at(p)), nullptr) << p;
  for (const std::string& p : row.particles) EXPECT_NE(dynamic_cast<eng::Emitter*>(s.at(p)), nullptr) << p;
  for (const auto& chain : row.bones) {
    Node* n = s.root;
    for (std::size_t i = 0; i < chain.size(); ++i) {
      n = SceneFile::child(n, chain[i]);
      if (i + 1 < chain.size()) {
        EXPECT_NE(dynamic_cast<eng::Bone*>(n), nullptr) << chain[i] << " is not a bone";
      }
    }
  }
  for (const std::string& a : row.animations) {
    EXPECT_TRUE(s.timeline->hasAnimation(a)) << a;
  }
  int lastFrame = 0;
  for (const std::string& a : s.timeline->animationNames()) lastFrame = std::max(lastFrame, s.timeline->animation(a).last);
  for (int f : row.pausedFrames) EXPECT_LE(f, lastFrame) << "paused frame " << f << " lies past every animation";

  stage_->addChild(s.root);
  s.root->runAction(s.timeline);  // every track finds its node
  if (row.poses) row.poses(s);
}

INSTANTIATE_TEST_SUITE_P(Shared, SceneFileCheck, ::testing::ValuesIn(scenes()),
                         [](const ::testing::TestParamInfo<SceneRow>& info) {
                           std::string name;
                           for (const char* c = info.param.file; *c; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

class LooseFileCheck : public ContentCheck, public ::testing::WithParamInterface<FileRow> {};

TEST_P(LooseFileCheck, ExistsAndIsUsable) {
  const FileRow& row = GetParam();
  eng::ContentPaths& paths = eng::ContentPaths::instance();
  ASSERT_TRUE(paths.exists(row.name)) << row.name;
  switch (row.kind) {
    case Kind::Picture: {
      auto image = eng::ImageCache::instance().get(row.name);
      ASSERT_NE(image, nullptr) << row.name;
      if (row.size.width > 0) {
        EXPECT_EQ(image->size(), row.size) << row.name;
      }
      break;
    }
    case Kind::Sound: {
      // The mixer reads WAV data whatever the file's name says.
      std::string data;
      ASSERT_TRUE(paths.readFile(row.name, data));
      ASSERT_GT(data.size(), 44u);
      EXPECT_EQ(data.substr(0, 4), "RIFF");
      EXPECT_EQ(data.substr(8, 4), "WAVE");
      break;
    }
    case Kind::Particles: {
      std::string text, error;
      ASSERT_TRUE(paths.readFile(row.name, text));
      eng::EmitterConfig config;
      EXPECT_TRUE(eng::Emitter::parse(text, config, error)) << row.name << ": " << error;
      EXPECT_NE(eng::Emitter::create(row.name), nullptr);
      break;
    }
  }
}

// The generator's own tables: every picture is in the root at the size its
// line gives, and every sound is a WAV tune of its own.
std::vector<std::vector<std::string>> tableLines(const std::string& file) {
  std::ifstream in(std::string(CORAL_SOURCE_DIR) + "/content/" + file);
  std::vector<std::vector<std::string>> lines;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line.substr(0, line.find('#')));
    std::vector<std::string> w;
    for (std::string s; words >> std::quoted(s);) w.push_back(s);  // a quoted name may hold spaces
    if (!w.empty()) lines.push_back(w);
  }
  return lines;
}

TEST_F(ContentCheck, GeneratedPicturesHaveTheirTableSizes) {
  const auto lines = tableLines("pictures.txt");
  ASSERT_FALSE(lines.empty());
  for (const auto& w : lines) {
    ASSERT_GE(w.size(), 6u);
    auto image = eng::ImageCache::instance().get(w[0]);
    ASSERT_NE(image, nullptr) << w[0];
    EXPECT_EQ(image->size(), eng::Size(std::stof(w[1]), std::stof(w[2]))) << w[0];
  }
}

TEST_F(ContentCheck, EverySoundIsAWavTuneOfItsOwn) {
  std::map<std::string, std::string> seen;  // sound data -> name
  for (const auto& w : tableLines("sounds.txt")) {
    std::string data;
    ASSERT_TRUE(eng::ContentPaths::instance().readFile(w[0], data)) << w[0];
    ASSERT_GT(data.size(), 44u + 22050 / 10) << w[0];  // at least a tenth of a second
    EXPECT_EQ(data.substr(0, 4), "RIFF") << w[0];
    EXPECT_EQ(data.substr(8, 4), "WAVE") << w[0];
    const std::string samples = data.substr(44);
    EXPECT_TRUE(seen.emplace(samples, w[0]).second) << w[0] << " sounds like " << seen[samples];
  }
}

INSTANTIATE_TEST_SUITE_P(Shared, LooseFileCheck, ::testing::ValuesIn(files()),
                         [](const ::testing::TestParamInfo<FileRow>& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

}  // namespace
