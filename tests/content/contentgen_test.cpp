// The content generator on a small source of its own: a second run after
// lines and files were removed deletes their outputs and keeps the rest.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/harness/harness.h"

namespace {

namespace fs = std::filesystem;

class ContentGen : public harness::EngineTest {
 protected:
  int generate() {
    const std::string command = std::string("ASAN_OPTIONS=detect_leaks=0 ") + CORAL_CONTENTGEN_BIN + " --source '" +
                                source() + "' --out '" + out() + "' >/dev/null";
    return std::system(command.c_str());
  }
  void write(const std::string& rel, const std::string& text) {
    fs::create_directories(fs::path(source() + rel).parent_path());
    std::ofstream(source() + rel) << text;
  }
  std::string source() const { return writableDir() + "src/"; }
  std::string out() const { return writableDir() + "root/"; }
  bool made(const std::string& rel) const { return fs::exists(out() + rel); }
};

TEST_F(ContentGen, OutputsOfRemovedSourcesAreDeletedAndTheRestKept) {
  write("pictures.txt", "kept.png 8 8 1 2 3\ngone.png 8 8 1 2 3\n");
  write("sounds.txt", "kept.mp3\ngone.mp3\n");
  write("files/kept.csb", "node kept\n");
  write("files/old/gone.plist", "<plist/>\n");
  ASSERT_EQ(generate(), 0);
  for (const char* rel : {"kept.png", "gone.png", "kept.mp3", "gone.mp3", "kept.csb", "old/gone.plist"})
    EXPECT_TRUE(made(rel)) << rel;
  // A file someone put in the root by hand is not the generator's to delete.
  std::ofstream(out() + "mine.txt") << "mine";

  write("pictures.txt", "kept.png 8 8 1 2 3\n");
  write("sounds.txt", "kept.mp3\n");
  fs::remove_all(source() + "files/old");
  ASSERT_EQ(generate(), 0);
  for (const char* rel : {"kept.png", "kept.mp3", "kept.csb", "mine.txt"}) EXPECT_TRUE(made(rel)) << rel;
  for (const char* rel : {"gone.png", "gone.mp3", "old/gone.plist", "old"}) EXPECT_FALSE(made(rel)) << rel;

  // A run that fails half-way deletes nothing.
  write("pictures.txt", "kept.png 8 8 1 2 3\nbroken line\n");
  EXPECT_NE(generate(), 0);
  EXPECT_TRUE(made("kept.mp3"));
  EXPECT_TRUE(made("kept.csb"));
}

}  // namespace
