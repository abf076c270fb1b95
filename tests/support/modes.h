// The window's two modes as a person sees them on the desktop.
#ifndef SHAPES_TESTS_SUPPORT_MODES_H
#define SHAPES_TESTS_SUPPORT_MODES_H

#include <X11/Xlib.h>

namespace modes {

// The window after Down: a 500x500 client, its frame's corner at (25, 25).
bool isFixedWindow(Display* display, Window window);
// Full screen, covering a `width` by `height` screen.
bool isFullScreenOf(Display* display, Window window, int width, int height);

}  // namespace modes

#endif
