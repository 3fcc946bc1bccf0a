// The desktop runner's command line.
#pragma once

#include <string>

namespace desktop {

struct Options {
  bool help = false;
  bool headless = false;
  // Run the engine's demo stage instead of the game.
  bool demo = false;
  double seconds = -1;  // stop after this much game time; < 0: run on
  std::string script;
  std::string trace;
  std::string log;
  std::string screenshotDir;
  double screenshotEvery = 0;  // seconds of game time; 0: none
  std::string writableDir;
  std::string content;
  bool seeded = false;
  long seed = 0;
  std::string promotionUrl;
  std::string privacyUrl;
  // Headless: draw every frame, not only the first and those captured.
  bool drawAllFrames = false;
  // Headless: before each frame step, wait until every transfer launched
  // has its result, so network results arrive at the same game time on
  // every machine (frames compared across builds depend on it).
  bool networkLockstep = false;
  // Write each named node's name at its box (for reading screenshots).
  bool showNames = false;
  // Print the steady clock's reading when the first frame has been drawn
  // (start-up figures compare it with the clock before the process began).
  bool firstFrameClock = false;
  // Detail lines (the game's traces of every touch) on the console too;
  // the log file has them always.
  bool logAll = false;
  // A grown-up check before every link out of the game.
  bool parentalGate = false;
  // No option but --content was given.
  bool bare = true;
  // Without a display, run the short headless run (./play asks for it when
  // it was called with no arguments: it adds options of its own).
  bool headlessIfNoDisplay = false;

  // A call that, with no display, runs the game headless for a few seconds
  // and saves screenshots, where any other call asking for a window fails.
  bool shortRunWithoutDisplay() const { return bare || headlessIfNoDisplay; }
};

// Parses argv; false with a message in `error` on a bad command line.
bool parseOptions(int argc, char** argv, Options& out, std::string& error);

const char* helpText();

}  // namespace desktop
