/*
 * Acts on windows by two routes: XTest events, which the X server handles like input from real
 * devices, and requests addressed to the window manager. Keys go to whichever window has the
 * focus, so sendKey and tapKey take no window.
 */
#include "harness/input.h"

#include <X11/extensions/XTest.h>

#include "harness/x11.h"

namespace harness {

bool sendKey(Display* display, unsigned long key, bool press) {
  // Only the key is looked up, not the shift level: "A" and "a" usually share a keycode, so a
  // capital needs Shift held.
  KeyCode code = XKeysymToKeycode(display, key);
  if (code == 0) return false;
  XTestFakeKeyEvent(display, code, press ? True : False, CurrentTime);
  XFlush(display);
  return true;
}

bool tapKey(Display* display, unsigned long key, std::initializer_list<unsigned long> modifiers) {
  // Everything is looked up before the first press, since giving up halfway would leave a modifier
  // held down.
  for (auto m : modifiers) {
    if (XKeysymToKeycode(display, m) == 0) return false;
  }
  if (XKeysymToKeycode(display, key) == 0) return false;
  for (auto m : modifiers) sendKey(display, m, true);
  sendKey(display, key, true);
  sendKey(display, key, false);
  for (auto m : modifiers) sendKey(display, m, false);
  XSync(display, False);
  return true;
}

void pointAt(Display* display, Window window) {
  auto client = clientRect(display, window);
  if (!client) return;
  XTestFakeMotionEvent(display, DefaultScreen(display), client->x + client->width / 2,
                       client->y + client->height / 2, CurrentTime);
  XSync(display, False);
}

void moveResize(Display* display, Window window, const Rect& frame) {
  // North-west gravity, all four values given, sent as a pager would.
  long flags = NorthWestGravity | (0xFL << 8) | (2L << 12);
  // With NorthWestGravity as 1, `flags` is 0x1 | 0xF00 | 0x2000 = 0x2F01.
  sendRootMessage(display, window, "_NET_MOVERESIZE_WINDOW",
                  {flags, frame.x, frame.y, frame.width, frame.height});
}

void closeWindow(Display* display, Window window) {
  sendRootMessage(display, window, "_NET_CLOSE_WINDOW", {CurrentTime, 2});
}

}  // namespace harness
