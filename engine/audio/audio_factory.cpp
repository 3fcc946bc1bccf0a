// The one place that chooses an audio backend.
#include "engine/audio/audio.h"
#include "engine/audio/recording/recording_audio.h"
#include "engine/audio/sdl/sdl_audio.h"
#include "engine/base/log.h"

namespace eng {
namespace {
// A function-local static is created on first use, so the slot does not depend on the
// initialisation order of other globals.
std::unique_ptr<Audio>& sharedSlot() {
  static std::unique_ptr<Audio> audio;
  return audio;
}
}  // namespace

std::unique_ptr<Audio> makeAudio(AudioBackend backend) {
  if (backend == AudioBackend::Sdl) {
    // open() yields an empty pointer when it fails, and control then falls through to the
    // recorder.
    if (auto sdl = SdlAudio::open()) return sdl;
    log("audio: playing without sound (calls are recorded only)");
  }
  return std::make_unique<RecordingAudio>();
}

Audio& Audio::shared() {
  std::unique_ptr<Audio>& slot = sharedSlot();
  // Created on demand, so callers get a player even if none was installed.
  if (!slot) slot = makeAudio(AudioBackend::Recording);
  return *slot;
}

void Audio::replaceShared(std::unique_ptr<Audio> audio) { sharedSlot() = std::move(audio); }

}  // namespace eng
