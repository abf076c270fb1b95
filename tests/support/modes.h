// The window's two modes as a person sees them on the desktop.
#ifndef SHAPES_TESTS_SUPPORT_MODES_H
#define SHAPES_TESTS_SUPPORT_MODES_H

#include <X11/Xlib.h>

#include <optional>

namespace modes {

// How far a frame that the window manager does not draw lies up and left
// of the client: under Wine, Windows' own frame, whose corner is where
// GLUT places the window.
struct FrameInset {
  int left = 0;
  int top = 0;
};

// The window after Down: a 500x500 client, its frame's corner at (25, 25).
// The frame is the window manager's, or the one `inset` from the client.
bool isFixedWindow(Display* display, Window window, std::optional<FrameInset> inset = std::nullopt);
// Full screen, covering a `width` by `height` screen.
bool isFullScreenOf(Display* display, Window window, int width, int height);

}  // namespace modes

#endif
