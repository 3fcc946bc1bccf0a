/*
 * Opens its own short-lived connection to the display and sends the window a WM_PROTOCOLS message
 * carrying WM_DELETE_WINDOW; closing is left to the window's owner.
 */
#include "tests/desktop/window_close_fixture.h"

// Xlib's macros (None, Bool, Status) stay in this file.
#include <X11/Xlib.h>

namespace desktoptest {

bool askWindowToClose(const std::string& display, unsigned long window) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return false;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  // With an empty event mask, the event goes to the client that created the window.
  const Status sent = XSendEvent(d, window, False, NoEventMask, &e);
  XSync(d, False);
  XCloseDisplay(d);
  return sent != 0;
}

}  // namespace desktoptest
