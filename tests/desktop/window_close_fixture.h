// Asks a window on an X display to close, as a window manager's close
// button does: the WM_DELETE_WINDOW message of the window's protocols.
#pragma once

#include <string>

namespace desktoptest {

// Whether the message was sent to `window` (an X window id) on `display`.
bool askWindowToClose(const std::string& display, unsigned long window);

}  // namespace desktoptest
