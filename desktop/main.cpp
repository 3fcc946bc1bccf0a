// The desktop runner's entry: the command line, then the runner (which
// decides what a call with no options does without a display).
#include <chrono>
#include <cstdio>
#include <string>

#include "android/native_entry.h"
#include "desktop/options.h"
#include "desktop/runner.h"
#include "engine/base/log.h"
#include "engine/platform/platform_log.h"

namespace {

// On the desktop the platform's debug log is one of the detail lines: in the
// log file, on the console with --log-all.
void platformLogToDetail(const char* tag, const char* text) { eng::logDetail("D/%s: %s", tag, text); }

// The game starts as on a device: the host's native entry creates the
// application object, which the runner then launches and drives.
void hostStart() {
  eng::setPlatformLogWriter(platformLogToDetail);
  Java_com_mossberry_coralcarekids_GameActivity_nativeStart(nullptr, nullptr);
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
  if (options.firstFrameClock) {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::printf("runner start at %lld ns\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
    std::fflush(stdout);
  }
  return desktop::run(options, options.demo ? std::function<void()>() : hostStart);
}
