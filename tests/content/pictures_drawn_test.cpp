// The pictures are drawn from the pinned illustration set: every row of the
// game's and the sample server's tables says what it shows and names only
// illustrations the set has; the set is the one the repository pins, and its
// licence travels with the content. A drawn picture is really drawn, and no
// picture carries its own name unless the generator is asked for labels.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "content/generator/drawing.h"
#include "content/generator/illustrations.h"
#include "engine/image/image.h"
#include "tests/content/table_rows.h"
#include "tests/harness/harness.h"

namespace {

namespace fs = std::filesystem;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

using contenttest::tableRows;

// The value of a "key value" line of content/illustrations.lock.
std::string lockField(const std::string& key) {
  for (const auto& w : tableRows(std::string(CORAL_SOURCE_DIR) + "/content/illustrations.lock"))
    if (w.size() == 2 && w[0] == key) return w[1];
  return "";
}

const contentgen::Illustrations& set() {
  static contentgen::Illustrations s;
  static const bool loaded = [] {
    std::string error;
    return s.load(CORAL_ILLUSTRATIONS_DIR, error);
  }();
  EXPECT_TRUE(loaded);
  return s;
}

TEST(Illustrations, TheSetIsThePinnedTarballAndItsLicenceIsInTheContentRoot) {
  const std::string want = lockField("sha256");
  ASSERT_EQ(want.size(), 64u);
  FILE* p = popen(("sha256sum '" + std::string(CORAL_ILLUSTRATIONS_TARBALL) + "'").c_str(), "r");
  ASSERT_NE(p, nullptr);
  char got[65] = {};
  ASSERT_EQ(std::fread(got, 1, 64, p), 64u);
  pclose(p);
  EXPECT_EQ(std::string(got), want);
  EXPECT_NE(slurp(std::string(CORAL_ILLUSTRATIONS_DIR) + "/package.json").find("\"version\": \"" + lockField("version") + "\""),
            std::string::npos);
  EXPECT_GT(set().count(), 3000u);

  const std::string licence = slurp(std::string(CORAL_CONTENT_DIR) + "/illustrations-LICENSE.txt");
  EXPECT_NE(licence.find("MIT License"), std::string::npos);
  EXPECT_NE(licence.find(lockField("package")), std::string::npos);
  EXPECT_NE(licence.find("Permission is hereby granted"), std::string::npos);
}

// Every row of both tables names what it shows, and every illustration it
// (or a scene it uses) names is in the set.
TEST(Illustrations, EveryPictureRowHasADrawingFromTheSet) {
  for (const char* table : {"/content/pictures.txt", "/content/promotion-sample/pictures.txt"}) {
    for (auto w : tableRows(std::string(CORAL_SOURCE_DIR) + table)) {
      SCOPED_TRACE(w[0]);
      ASSERT_GT(w.size(), 6u) << "a row with no drawing";
      contentgen::Drawing d;
      d.width = std::atoi(w[1].c_str());
      d.height = std::atoi(w[2].c_str());
      std::string error;
      ASSERT_TRUE(contentgen::parseDrawing({w.begin() + 6, w.end()}, d, error)) << error;
      for (const std::string& name : contentgen::illustrationsOf(d)) EXPECT_TRUE(set().has(name)) << name;
    }
  }
}

// The colours of a decoded picture's opaque and partly clear pixels.
struct Look {
  std::set<std::uint32_t> colours;
  int partial = 0;  // pixels neither clear nor opaque: antialiased edges
};

Look lookOf(const eng::Image& image) {
  Look look;
  const SDL_Surface* s = image.surface();
  for (int y = 0; y < s->h; ++y)
    for (int x = 0; x < s->w; ++x) {
      const auto* p = static_cast<const unsigned char*>(s->pixels) + y * s->pitch + x * 4;
      if (p[3] > 0 && p[3] < 255) ++look.partial;
      if (p[3] > 0) look.colours.insert(std::uint32_t(p[0]) << 16 | p[1] << 8 | p[2]);
    }
  return look;
}

class PicturesDrawn : public harness::EngineTest {
 protected:
  // Runs the generator on a one-row table of its own.
  std::shared_ptr<eng::Image> generate(const std::string& row, const std::string& flags) {
    const std::string src = writableDir() + "src", out = writableDir() + "out" + std::to_string(runs_++);
    fs::create_directories(src);
    std::ofstream(src + "/pictures.txt") << row << "\n";
    const std::string command = std::string("ASAN_OPTIONS=detect_leaks=0 ") + CORAL_CONTENTGEN_BIN + " --source '" +
                                src + "' --out '" + out + "' --illustrations '" + CORAL_ILLUSTRATIONS_DIR + "' " +
                                flags + " >/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << row;
    return eng::Image::decode(out + "/p.png");
  }
  int runs_ = 0;
};

TEST_F(PicturesDrawn, AGamePictureIsDrawnNotAFlatFill) {
  for (const char* name : {"home.png", "Level1/fishBody.png", "main/sea.png", "title.png"}) {
    SCOPED_TRACE(name);
    auto image = eng::Image::decode(contentDir() + "/" + name);
    ASSERT_NE(image, nullptr);
    const Look look = lookOf(*image);
    EXPECT_GT(look.colours.size(), 50u);
  }
  // Drawn shapes and illustrations have smooth edges.
  const Look button = lookOf(*eng::Image::decode(contentDir() + "/home.png"));
  EXPECT_GT(button.partial, 100);
}

TEST_F(PicturesDrawn, NoPictureCarriesItsNameUnlessLabelsAreAsked) {
  // A flat shape's middle holds only its colour by default; with --labels
  // its name is written there, as in the old drawing.
  auto middleColours = [](const eng::Image& image) {
    std::set<std::uint32_t> seen;
    const SDL_Surface* s = image.surface();
    for (int y = s->h / 4; y < s->h * 3 / 4; ++y)
      for (int x = s->w / 8; x < s->w * 7 / 8; ++x) {
        const auto* p = static_cast<const unsigned char*>(s->pixels) + y * s->pitch + x * 4;
        seen.insert(std::uint32_t(p[0]) << 16 | p[1] << 8 | p[2]);
      }
    return seen.size();
  };
  auto plain = generate("p.png 160 80 200 60 60 rect", "");
  auto labelled = generate("p.png 160 80 200 60 60 rect", "--labels");
  ASSERT_TRUE(plain && labelled);
  EXPECT_EQ(middleColours(*plain), 1u);
  EXPECT_GT(middleColours(*labelled), 1u);

  // An illustration row draws the illustration alone; the label flag
  // changes it into the old drawing.
  auto drawn = generate("p.png 96 96 70 130 220 button + icon house at 18 18 64 64", "");
  auto old = generate("p.png 96 96 70 130 220 button + icon house at 18 18 64 64", "--labels");
  ASSERT_TRUE(drawn && old);
  EXPECT_GT(lookOf(*drawn).colours.size(), lookOf(*old).colours.size());
}

TEST_F(PicturesDrawn, ABadDrawingOrAMissingIllustrationStopsTheGenerator) {
  const std::string src = writableDir() + "bad";
  fs::create_directories(src);
  for (const char* row : {"p.png 8 8 1 2 3 icon no-such-illustration", "p.png 8 8 1 2 3 sparkle",
                          "p.png 8 8 1 2 3 scene nowhere", "p.png 8 8 1 2 3 round at 1 2", "p.png 8 8 1 2 3 round +"}) {
    SCOPED_TRACE(row);
    std::ofstream(src + "/pictures.txt") << row << "\n";
    const std::string command = std::string("ASAN_OPTIONS=detect_leaks=0 ") + CORAL_CONTENTGEN_BIN + " --source '" +
                                src + "' --out '" + writableDir() + "badout' --illustrations '" +
                                CORAL_ILLUSTRATIONS_DIR + "' 2>/dev/null";
    EXPECT_NE(std::system(command.c_str()), 0);
  }
}

}  // namespace
