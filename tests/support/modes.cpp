/*
 * Judges whether a window looks as a step should have left it. A Seen is taken either from X
 * queries or from a picture of the screen, and matches then compares it with a Look, using the
 * Context for the sizes and corners that the Look leaves open. A window whose frame and state
 * disagree is refused before its kind of look is considered. Nothing is kept between calls, so a
 * caller that waits for a change has to take a new Seen each time.
 */
#include "support/modes.h"

#include <algorithm>

#include "harness/harness.h"

namespace modes {

bool isFixedWindow(Display* display, Window window) {
  auto now = see(display, window);
  Context down;
  down.asked = harness::Rect{25, 25, 500, 500};
  // The screen size may stay 0x0 here: a match needs an unmarked window, and for those neither
  // settled nor the asked look reads it.
  return now && matches(*now, Look{}, down);
}

bool isFullScreenOf(Display* display, Window window, int width, int height) {
  auto now = see(display, window);
  Context up;
  up.screenWidth = width;
  up.screenHeight = height;
  // With `asked` left unset, the default look means full screen.
  return now && matches(*now, Look{}, up);
}

std::optional<Seen> see(Display* display, Window window) {
  auto client = harness::clientRect(display, window);
  auto frame = harness::visibleFrame(display, window);
  if (!client || !frame) return std::nullopt;
  return Seen{harness::isFullScreen(display, window), *client, *frame};
}

std::optional<Seen> seeInPicture(const harness::Image& screen, const FrameInset& decoration) {
  auto client = harness::sceneIn(screen);
  if (!client) return std::nullopt;
  if (*client == harness::Rect{0, 0, screen.width, screen.height})
    return Seen{true, *client, *client};
  // The side border's width also serves for the right and bottom. With left 1 and top 20, a
  // 500x500 client at (26, 45) gives a 502x521 frame at (25, 25).
  const harness::Rect frame{client->x - decoration.left, client->y - decoration.top,
                            client->width + 2 * decoration.left,
                            client->height + decoration.top + decoration.left};
  return Seen{false, *client, frame};
}

std::string toString(const Seen& s) {
  return "client " + harness::toString(s.client) + ", frame " + harness::toString(s.frame) +
         (s.marked ? ", full screen" : ", not full screen");
}

namespace {

// The part of `r` on a `width` by `height` screen; empty, at the origin, when none is.
harness::Rect onScreen(const harness::Rect& r, int width, int height) {
  const int left = std::max(r.x, 0), top = std::max(r.y, 0);
  const int right = std::min(r.x + r.width, width), bottom = std::min(r.y + r.height, height);
  // Rectangles wholly off the screen all become the same empty one, so they compare equal in
  // settled.
  if (right <= left || bottom <= top) return {};
  return {left, top, right - left, bottom - top};
}

std::string corner(const harness::Rect& r) {
  return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ")";
}
std::string size(const harness::Rect& r) {
  return std::to_string(r.width) + "x" + std::to_string(r.height);
}

}  // namespace

bool settled(const Seen& s, int width, int height) {
  // On an 800x600 screen, a marked client at (0, 30) of 800x570 in a frame covering the screen is
  // unsettled; a client covering the screen under a title at y -30 is settled, as clipping removes
  // the title.
  return !s.marked || onScreen(s.frame, width, height) == onScreen(s.client, width, height);
}

std::string describe(const Look& look) {
  if (look.orAsked) {
    // Clearing the flag on a copy stops the recursion after one level.
    Look alone = look;
    alone.orAsked = false;
    return describe(alone) + "; or as asked";
  }
  switch (look.kind) {
    case Look::ASKED:
      return "as asked";
    case Look::AT:
      return size(look.at) + " at " + corner(look.at) + ": " + look.why;
    case Look::SCREEN_SIZED:
      return "screen-sized, not marked full screen, at " + corner(look.at) + ": " + look.why;
    case Look::TILE:
      return "tiled over the screen: " + look.why;
    case Look::PLACED:
      return "the size asked, placed elsewhere: " + look.why;
    case Look::RESTORED:
      return "the size from before full screen, at " + corner(look.at) + ": " + look.why;
    case Look::UNCHANGED:
      return "unchanged: " + look.why;
  }
  return "";
}

bool matches(const Seen& now, const Look& look, const Context& c) {
  if (!settled(now, c.screenWidth, c.screenHeight)) return false;
  // The default look has orAsked false, so this recurses only once.
  if (look.orAsked && matches(now, Look{}, c)) return true;
  const harness::Rect& client = now.client;
  const harness::Rect& frame = now.frame;
  auto sized = [&](int width, int height) {
    return client.width == width && client.height == height;
  };
  // The corner that GLUT's position names.
  harness::Rect corner = frame;
  // Only x and y are compared, so the size stays zero. With an inset of 4 and 30, a client at (29,
  // 55) has its corner at (25, 25).
  if (c.inset) corner = {client.x - c.inset->left, client.y - c.inset->top, 0, 0};
  auto cornerAt = [&](const harness::Rect& r) { return corner.x == r.x && corner.y == r.y; };
  switch (look.kind) {
    case Look::ASKED:
      if (!c.asked)
        return now.marked && client == harness::Rect{0, 0, c.screenWidth, c.screenHeight};
      return !now.marked && sized(c.asked->width, c.asked->height) && cornerAt(*c.asked);
    case Look::AT:
      return !now.marked && sized(look.at.width, look.at.height) && cornerAt(look.at);
    case Look::SCREEN_SIZED:
      return !now.marked && sized(c.screenWidth, c.screenHeight) && cornerAt(look.at);
    case Look::TILE:
      return !now.marked && frame == harness::Rect{0, 0, c.screenWidth, c.screenHeight};
    case Look::PLACED:
      // Without an asked rectangle there is no place to differ from, so nothing matches.
      return c.asked && !now.marked && sized(c.asked->width, c.asked->height) &&
             !cornerAt(*c.asked);
    case Look::RESTORED:
      return !now.marked && sized(c.restored.width, c.restored.height) && cornerAt(look.at);
    case Look::UNCHANGED:
      // The mark, client and frame must all equal those in `before`, which the caller has to fill
      // in.
      return now == c.before;
  }
  return false;
}

}  // namespace modes
