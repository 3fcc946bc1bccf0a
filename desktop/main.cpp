// The desktop runner's entry: the command line, and the bare `./play` case
// (a window where a display exists, otherwise a short headless run of the game that
// saves screenshots).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "android/native_entry.h"
#include "desktop/options.h"
#include "desktop/runner.h"

namespace {

bool displayAvailable() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

}  // namespace

int main(int argc, char** argv) {
  desktop::Options options;
  std::string error;
  if (!desktop::parseOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "coral_desktop: %s\n", error.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(desktop::helpText(), stdout);
    return 0;
  }
  std::string runDir;
  if (options.bare && !displayAvailable()) {
    char templ[] = "/tmp/coral-run-XXXXXX";
    if (const char* dir = mkdtemp(templ)) runDir = dir;
    else runDir = "/tmp";
    std::printf("no display: running the game headless for 6 s\n");
    options.headless = true;
    options.seconds = 6;
    options.screenshotDir = runDir + "/screenshots";
    options.screenshotEvery = 2;
    options.writableDir = runDir + "/writable";
  }
  // The game starts as on a device: the host's native entry creates the
  // application object, which the runner then launches and drives.
  if (!options.demo) Java_com_mossberry_coralcarekids_GameActivity_nativeStart(nullptr, nullptr);
  const int status = desktop::run(options);
  if (!runDir.empty()) std::printf("screenshots of the run are in %s/screenshots\n", runDir.c_str());
  return status;
}
