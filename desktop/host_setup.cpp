#include "desktop/host_setup.h"

#include <SDL.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/base/format.h"
#include "engine/base/log.h"

namespace desktop {
namespace {

namespace fs = std::filesystem;

std::string environment(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// The runtime directory's rules: ours alone, and no one else may enter it.
bool privateDirectory(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

// A sound server's socket, or an ALSA playback device.
bool soundDevicePresent() {
  if (!environment("PULSE_SERVER").empty()) return true;
  std::error_code ec;
  if (const std::string runtime = environment("XDG_RUNTIME_DIR"); !runtime.empty())
    for (const char* socket : {"pulse/native", "pipewire-0"})
      if (fs::exists(fs::path(runtime) / socket, ec)) return true;
  for (const fs::directory_entry& e : fs::directory_iterator("/dev/snd", ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("pcmC", 0) == 0 && name.back() == 'p') return true;
  }
  return false;
}

__attribute__((format(printf, 5, 6))) void alsaMessage(const char* /*file*/, int /*line*/, const char* /*function*/,
                                                        int /*err*/, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = eng::formatLine(format, args);
  va_end(args);
  eng::logDetail("ALSA: %s", text.c_str());
}

}  // namespace

void provideRuntimeDir() {
  const std::string given = environment("XDG_RUNTIME_DIR");
  std::error_code ec;
  if (!given.empty() && given.front() == '/' && fs::is_directory(given, ec)) return;
  const std::string tmp = environment("TMPDIR").empty() ? "/tmp" : environment("TMPDIR");
  const std::string dir = tmp + "/coral-runtime-" + std::to_string(getuid());
  mkdir(dir.c_str(), 0700);
  // A directory of that name that someone else made, or that others may
  // enter, is not used: clients would trust the sockets in it.
  if (privateDirectory(dir)) setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
}

void pickAudioDriver() {
  if (!environment("SDL_AUDIODRIVER").empty() || soundDevicePresent()) return;
  // The dummy driver keeps the mixer and its timing as with sound; without
  // it SDL would try each real driver and end with no mixer at all.
  SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
  eng::log("runner: no audio device; playing without sound");
}

void routeAlsaMessagesToLog() {
  // SDL loads the library by the same name later and so gets this copy,
  // which stays loaded with the handler in place.
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!alsa) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  if (auto set = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"))) set(alsaMessage);
}

}  // namespace desktop
