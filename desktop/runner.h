// The desktop runner: sets the engine up from the command line (content,
// writable directory, log, trace, seed, addresses), opens the window or the
// headless surface, starts the game (the demo until the game has its
// entry) and runs the frame loop, a script, or both.
#pragma once

#include <functional>

#include "desktop/options.h"

namespace desktop {

// Returns the process exit status: the script's when one ran, else 0
// (2 for a set-up failure, a window asked for with no display among them).
// `hostStart`, when given, is the host's start-up entry: it runs once the
// log is set up, before the game is launched.
int run(const Options& options, const std::function<void()>& hostStart = {});

}  // namespace desktop
