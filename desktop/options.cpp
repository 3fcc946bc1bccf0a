/*
 * Turns the command line into an Options value and holds the text that --help prints. parseOptions
 * walks argv once from left to right, setting flags directly and passing numeric values through
 * toNumber or toInteger, which accept a value only if the whole text is a number. The first
 * mistake ends the walk with a message in the caller's error string, and whatever was parsed
 * before it stays in the Options. Nothing is opened, created or printed here.
 */
#include "desktop/options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace desktop {
namespace {

// A finite number: "nan" and "inf" would make a run that never ends.
bool toNumber(const char* text, double& out) {
  // strtod leaves end at the first character it did not use. If end equals text there was no
  // number at all, as with an empty value; if it stops before the terminator something trails, so
  // "5s" is refused while "5" and "0.5" pass. An overflow such as "1e999" comes back as infinity
  // and fails the isfinite test. out is written even when the result is false.
  char* end = nullptr;
  out = std::strtod(text, &end);
  return end != text && *end == '\0' && std::isfinite(out);
}

// A whole number that fits: strtol answers LONG_MAX for anything larger.
bool toInteger(const char* text, long& out) {
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an ERANGE left by an
  // earlier call would make a good number look too large.
  errno = 0;
  // Base 10 is fixed: "0x10" stops at the x and is refused, and "010" is ten, not eight.
  out = std::strtol(text, &end, 10);
  return end != text && *end == '\0' && errno != ERANGE;
}

}  // namespace

// One literal joined from adjacent strings, so it lives as long as the program and the caller must
// not free it. It is written by hand: an option added to parseOptions has to be added here too.
const char* helpText() {
  return "usage: coral_desktop [options]\n"
         "\n"
         "Runs the game in a 960 x 640 window (resizable, stretched to fit); the left\n"
         "mouse button is the finger, the right one pins a second finger until it is\n"
         "pressed again or the left button is let go, Escape and Backspace are the back\n"
         "key, minimising the window sends the game to the background.\n"
         "\n"
         "  --headless              no window and no audio device; game time runs as fast\n"
         "                          as the machine can, at real time while an HTTP request\n"
         "                          or a download is in flight\n"
         "  --seconds S             stop after S seconds of game time\n"
         "  --script FILE           run a script of input and checks; exit with its status\n"
         "                          (its screenshots go into the writable directory)\n"
         "  --trace FILE            write one line per platform call, with the game time\n"
         "  --log FILE              also write the engine's log lines to FILE, with the\n"
         "                          detail lines (the game's traces of every touch)\n"
         "  --log-all               show the detail lines on the console too\n"
         "  --screenshot-dir DIR    where --screenshot-every saves its pictures\n"
         "  --screenshot-every S    save a screenshot every S seconds of game time\n"
         "  --writable-dir DIR      the game's writable directory (store, downloads,\n"
         "                          snapshots)\n"
         "  --content DIR           the content root (default: the one this build made)\n"
         "  --seed N                seed the random numbers (lrand48)\n"
         "  --promotion-url URL     address of the promotion server\n"
         "  --privacy-url URL       address of the privacy-policy page\n"
         "  --demo                  run the engine's demo stage instead of the game\n"
         "  --parental-gate         a grown-up check before every link out of the game\n"
         "                          (as the stored \"parentalGate\" true does)\n"
         "  --draw-all-frames       headless: draw every frame (by default only the first\n"
         "                          and those a screenshot or capture needs)\n"
         "  --network-lockstep      headless: before each frame step, wait until every\n"
         "                          transfer started has its result, so results arrive\n"
         "                          at the same game time on every machine\n"
         "  --show-names            write each named node's name small at its box\n"
         "  --first-frame-clock     print \"runner start at N ns\" (the steady clock) on\n"
         "                          entry and \"first frame at N ns\" once the first\n"
         "                          frame is drawn, for start-up timing\n"
         "  --headless-if-no-display  with no display, the short headless run below in\n"
         "                          place of failing (./play adds it when it is given\n"
         "                          no arguments)\n"
         "  --help                  this text\n"
         "\n"
         "Without options: the game in a window where a display exists, otherwise a\n"
         "short headless run that saves a few screenshots and prints where. Asked for\n"
         "a window (no --headless) where none can be shown, it says so and fails.\n";
}

// Expects a freshly made Options, since options that are not given keep the values already there.
// A repeated option overwrites its earlier value.
bool parseOptions(int argc, char** argv, Options& o, std::string& error) {
  // argv[0] is the program's name, so options start at 1.
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    // Takes the next argument as the option's value and moves i past it, so the loop never reads
    // the value as an option. The value is taken whatever it looks like: "--log --headless" logs
    // to a file called "--headless".
    auto value = [&](const char*& out) {
      if (i + 1 >= argc) {
        error = std::string(a) + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    const char* v = nullptr;
    // The directory after --content is consumed by value(), so it does not clear the flag either.
    if (a != "--content") o.bare = false;
    if (a == "--help" || a == "-h") {
      // Parsing goes on after --help, so a bad option later on the line still makes the call fail.
      o.help = true;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--demo") {
      o.demo = true;
    } else if (a == "--parental-gate") {
      o.parentalGate = true;
    } else if (a == "--draw-all-frames") {
      o.drawAllFrames = true;
    } else if (a == "--network-lockstep") {
      o.networkLockstep = true;
    } else if (a == "--show-names") {
      o.showNames = true;
    } else if (a == "--first-frame-clock") {
      o.firstFrameClock = true;
    } else if (a == "--log-all") {
      o.logAll = true;
    } else if (a == "--headless-if-no-display") {
      o.headlessIfNoDisplay = true;
    } else if (a == "--seconds" || a == "--screenshot-every") {
      double d = 0;
      if (!value(v)) return false;
      // Negatives are refused because a negative o.seconds means no time limit. Zero is accepted:
      // for --screenshot-every it means no pictures.
      if (!toNumber(v, d) || d < 0) {
        error = std::string(a) + " needs a number of seconds, not \"" + v + "\"";
        return false;
      }
      (a == "--seconds" ? o.seconds : o.screenshotEvery) = d;
    } else if (a == "--seed") {
      if (!value(v)) return false;
      if (!toInteger(v, o.seed)) {
        error = std::string("--seed needs an integer, not \"") + v + "\"";
        return false;
      }
      // Kept apart from the number because 0 is a valid seed and also the default of o.seed.
      o.seeded = true;
    } else if (a == "--script" || a == "--trace" || a == "--log" || a == "--screenshot-dir" ||
               a == "--writable-dir" || a == "--content" || a == "--promotion-url" || a == "--privacy-url") {
      if (!value(v)) return false;
      // Picks the string to fill. The last branch has no test of its own, so an option added to
      // the condition above but not to this chain would land in privacyUrl.
      std::string* slot = a == "--script"           ? &o.script
                          : a == "--trace"          ? &o.trace
                          : a == "--log"            ? &o.log
                          : a == "--screenshot-dir" ? &o.screenshotDir
                          : a == "--writable-dir"   ? &o.writableDir
                          : a == "--content"        ? &o.content
                          : a == "--promotion-url"  ? &o.promotionUrl
                                                    : &o.privacyUrl;
      // An empty writableDir is how the runner knows the option was not given, so an explicit
      // empty value would silently select the default directory.
      if (a == "--writable-dir" && !*v) {
        error = "--writable-dir needs a directory, not \"\"";
        return false;
      }
      *slot = v;
    } else {
      error = "unknown option \"" + std::string(a) + "\" (see --help)";
      return false;
    }
  }
  // Checked after the loop so the two options may come in either order. An empty --screenshot-dir
  // counts as missing.
  if (o.screenshotEvery > 0 && o.screenshotDir.empty()) {
    error = "--screenshot-every needs --screenshot-dir";
    return false;
  }
  return true;
}

}  // namespace desktop
