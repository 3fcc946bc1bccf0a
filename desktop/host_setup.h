// What the runner arranges on the desktop before SDL opens the display or
// the sound device, so that the console carries only the game's own lines.
#pragma once

namespace desktop {

// Points XDG_RUNTIME_DIR at a private directory when it is unset or not an
// absolute directory: the display and sound client libraries that SDL tries
// complain on standard error without one.
void provideRuntimeDir();

// Before the mixer opens: with no sound device on the machine (and no
// SDL_AUDIODRIVER given), selects SDL's dummy audio driver and logs one line.
void pickAudioDriver();

// Sends the messages of the ALSA library, which it prints on standard error
// by itself, to the log as detail lines.
void routeAlsaMessagesToLog();

}  // namespace desktop
