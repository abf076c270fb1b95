#include "support/modes.h"

#include "desktop/desktop.h"

namespace modes {

bool isFixedWindow(Display* display, Window window, std::optional<FrameInset> inset) {
  auto client = desktop::clientRect(display, window);
  auto frame = desktop::frameRect(display, window);
  if (client && inset) frame = desktop::Rect{client->x - inset->left, client->y - inset->top, 0, 0};
  return client && frame && !desktop::isFullScreen(display, window) && client->width == 500 &&
         client->height == 500 && frame->x == 25 && frame->y == 25;
}

bool isFullScreenOf(Display* display, Window window, int width, int height) {
  return desktop::isFullScreen(display, window) &&
         desktop::clientRect(display, window) == desktop::Rect{0, 0, width, height};
}

}  // namespace modes
