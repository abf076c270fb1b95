// What a person can see of the windows on a desktop: which there are,
// their titles, where they are and whether they fill the screen; and what
// a desktop knows them by: their class, icons, process and machine.
#ifndef SHAPES_HARNESS_WINDOW_QUERIES_H
#define SHAPES_HARNESS_WINDOW_QUERIES_H

#include <X11/Xlib.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "harness/process.h"

namespace harness {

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

// The top-level client windows, in stacking order from the bottom: those
// the window manager has taken in (WM_STATE), never a frame of its, even a
// titled one; with no window manager, the titled windows shown under the root.
std::vector<Window> clientWindows(Display* display);
// The top-level client window whose title is `title`, if there is one.
std::optional<Window> findWindow(Display* display, const std::string& title);
// Every title of a top-level client window, for messages.
std::vector<std::string> windowTitles(Display* display);
// A window's title (_NET_WM_NAME, else WM_NAME); empty when it has none.
std::string windowTitle(Display* display, Window window);

// A window's WM_CLASS: the instance's name and the class's.
struct WindowClass {
  std::string instance;
  std::string className;
};
// The window's WM_CLASS; none when it has none or it is not two names.
std::optional<WindowClass> windowClass(Display* display, Window window);
// One of a window's icons, as _NET_WM_ICON holds it.
struct Icon {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;  // 0xAARRGGBB, row by row from the top
};
// The window's icons (_NET_WM_ICON), in the order it gives them; empty
// when it has none. An icon whose size overruns the property ends the list.
std::vector<Icon> windowIcons(Display* display, Window window);
// The process id the window gives (_NET_WM_PID); 0 when it gives none.
unsigned long windowPid(Display* display, Window window);
// The machine the window's client runs on (WM_CLIENT_MACHINE); empty when
// it gives none.
std::string clientMachine(Display* display, Window window);

// The client area in root coordinates.
std::optional<Rect> clientRect(Display* display, Window window);
// The window manager's frame around it (the client itself without one).
std::optional<Rect> frameRect(Display* display, Window window);
// How far the window manager's frame reaches beyond the client on each side.
struct Extents {
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
};
// What the window manager says its frame adds (_NET_FRAME_EXTENTS); none
// when it says nothing.
std::optional<Extents> frameExtents(Display* display, Window window);
// The frame a person sees: the client grown by the frame extents, or the
// X frame window when the manager gives none. Managers with invisible resize
// borders put the X frame window (frameRect) further out.
std::optional<Rect> visibleFrame(Display* display, Window window);
// Whether the window manager has it full screen (_NET_WM_STATE_FULLSCREEN).
bool isFullScreen(Display* display, Window window);

// The first client window to appear while `child` runs; 0 if it ends first
// or none comes within `timeout`.
Window waitForWindow(Display* display, Process& child, milliseconds timeout);
// The client window titled `title`, once there is one; none if `running`
// turns false first or none comes within `timeout`. `running` is called
// before each look, every `step`: whether what opens the window still runs
// (for a window of this process, a pass of its event loop, then true).
std::optional<Window> waitForWindow(Display* display, const std::string& title,
                                    const std::function<bool()>& running, milliseconds timeout,
                                    milliseconds step = milliseconds(5));

}  // namespace harness

#endif
