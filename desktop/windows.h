// What a person can see of the windows on a desktop: which there are,
// their titles, where they are and whether they fill the screen.
#ifndef SHAPES_DESKTOP_WINDOWS_H
#define SHAPES_DESKTOP_WINDOWS_H

#include <X11/Xlib.h>

#include <optional>
#include <string>
#include <vector>

#include "desktop/process.h"

namespace desktop {

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Rect& o) const {
    return x == o.x && y == o.y && width == o.width && height == o.height;
  }
  bool operator!=(const Rect& o) const { return !(*this == o); }
};
// "WxH+X+Y", for messages.
std::string toString(const Rect& r);

// The top-level client windows, in stacking order from the bottom.
std::vector<Window> clientWindows(Display* display);
// The top-level client window whose title is `title`, if there is one.
std::optional<Window> findWindow(Display* display, const std::string& title);
// Every title of a top-level client window, for messages.
std::vector<std::string> windowTitles(Display* display);
// A window's title (_NET_WM_NAME, else WM_NAME); empty when it has none.
std::string windowTitle(Display* display, Window window);

// The client area in root coordinates.
std::optional<Rect> clientRect(Display* display, Window window);
// The window manager's frame around it (the client itself without one).
std::optional<Rect> frameRect(Display* display, Window window);
// Whether the window manager has it full screen (_NET_WM_STATE_FULLSCREEN).
bool isFullScreen(Display* display, Window window);

// The first client window to appear while `child` runs; 0 if it ends first
// or none comes within `timeout`.
Window waitForWindow(Display* display, Process& child, milliseconds timeout);

}  // namespace desktop

#endif
