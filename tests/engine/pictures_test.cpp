// Pictures that cannot be used: missing, undecodable and too large ones are
// each a content error that says which; names that climb out of the content
// directories find nothing.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/fault.h"
#include "engine/files/content_paths.h"
#include "engine/image/image.h"
#include "engine/scene/picture.h"
#include "engine/scenefile/scene_file.h"
#include "tests/harness/harness.h"

namespace {

class PicturesTest : public harness::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    root_ = writableDir() + "root/";
    std::filesystem::create_directories(root_ + "pics");
    eng::ContentPaths::instance().setRoot(root_);
    eng::ContentPaths::instance().addSearchPath("pics");
  }
  void save(const std::string& name, int w, int h, bool png = true) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(png ? IMG_SavePNG(s, (root_ + name).c_str()) : SDL_SaveBMP(s, (root_ + name).c_str()), 0);
    SDL_FreeSurface(s);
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
  std::string root_;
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

}  // namespace
