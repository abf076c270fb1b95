/*
 * Answers questions about windows by asking the X server afresh on each call, keeping nothing
 * between calls. One walk down from the root, collectClients, decides what counts as a client
 * window; finding by title, listing titles and both waits build on it. The other functions take a
 * window id and read its properties or geometry. A window may vanish between two requests, so the
 * reads go through helpers that trap X errors, and what can't be read comes back as empty, none or
 * 0.
 */
#include "harness/window_queries.h"

#include <X11/Xatom.h>

#include "harness/x11.h"

namespace harness {

namespace {

// Whether the window manager has taken `window` in (WM_STATE on it).
bool managed(Display* display, Window window) {
  // WM_STATE is both the property's name and its type, hence the atom twice. A window that has
  // vanished reads as empty, so as not managed.
  return !longsProperty(display, window, atom(display, "WM_STATE"), atom(display, "WM_STATE"))
              .empty();
}

// Whether `window`, a child of the root, is one shown there with no window
// manager: titled, viewable and not override-redirect.
bool shownUnmanaged(Display* display, Window window) {
  if (windowTitle(display, window).empty()) return false;
  XWindowAttributes a{};
  // The window may have gone since its title was read; `a` then stays zeroed, and `ok` keeps it
  // from being judged.
  bool ok = withoutXErrors(display, [&] { XGetWindowAttributes(display, window, &a); });
  return ok && a.map_state == IsViewable && !a.override_redirect;
}

// Client windows: those a window manager has taken in (WM_STATE), and,
// with no window manager, titled windows shown straight under the root. A
// titled child of the root that holds a window taken in is that window's
// frame: mutter 48's frames client (mutter-x11-frames) gives each frame
// its client's title.
void collectClients(Display* display, Window window, int depth, std::vector<Window>& found) {
  auto tree = queryTree(display, window);
  if (!tree) return;
  for (Window child : tree->children) {
    if (managed(display, child)) {
      // A client's own subwindows are not searched, so nothing inside it is listed as a second
      // client.
      found.push_back(child);
      continue;
    }
    const size_t before = found.size();
    // Looks at most three levels below the root: its children (depth 0), theirs (1) and theirs
    // again (2). A client nested deeper in its frames is not found.
    if (depth < 2) collectClients(display, child, depth + 1, found);
    if (depth == 0 && found.size() == before && shownUnmanaged(display, child))
      found.push_back(child);
  }
}

}  // namespace

std::vector<Window> clientWindows(Display* display) {
  std::vector<Window> found;
  collectClients(display, DefaultRootWindow(display), 0, found);
  return found;
}

std::string toString(const Rect& r) {
  return std::to_string(r.width) + "x" + std::to_string(r.height) + "+" + std::to_string(r.x) +
         "+" + std::to_string(r.y);
}

std::string windowTitle(Display* display, Window window) {
  std::string title =
      textProperty(display, window, atom(display, "_NET_WM_NAME"), atom(display, "UTF8_STRING"));
  // An empty _NET_WM_NAME falls back too. Only type STRING is accepted here, so a WM_NAME of
  // another type, such as COMPOUND_TEXT, counts as no title.
  if (title.empty()) title = textProperty(display, window, XA_WM_NAME, XA_STRING);
  return title;
}

std::optional<WindowClass> windowClass(Display* display, Window window) {
  // Two names, each ended by a NUL.
  std::string names = textProperty(display, window, XA_WM_CLASS, XA_STRING);
  const auto end = names.find('\0');
  if (names.empty() || names.back() != '\0' || end == names.size() - 1) return std::nullopt;
  // For "xterm\0XTerm\0", 12 chars, `end` is 5: the class starts at 6 and is 12 - 5 - 2 = 5 chars
  // long, without its NUL.
  std::string className = names.substr(end + 1, names.size() - end - 2);
  if (className.find('\0') != std::string::npos) return std::nullopt;
  return WindowClass{names.substr(0, end), className};
}

std::vector<Icon> windowIcons(Display* display, Window window) {
  auto data = longsProperty(display, window, atom(display, "_NET_WM_ICON"), XA_CARDINAL);
  std::vector<Icon> icons;
  // Each icon is its width, its height, then width * height pixels, with the next one straight
  // after: a 2x2 icon at 0 takes 6 items, so the next starts at 6.
  for (size_t at = 0; at + 2 <= data.size();) {
    Icon icon{static_cast<int>(data[at]), static_cast<int>(data[at + 1]), {}};
    const size_t count = static_cast<size_t>(icon.width) * static_cast<size_t>(icon.height);
    // The loop's condition guarantees two items from `at`, so this subtraction can't wrap below
    // zero. Icons already read are kept.
    if (icon.width <= 0 || icon.height <= 0 || data.size() - at - 2 < count) break;
    for (size_t i = 0; i < count; ++i) {
      // Format-32 items arrive as unsigned long, which may be 64 bits wide; only the low 32 hold
      // the pixel.
      icon.argb.push_back(static_cast<std::uint32_t>(data[at + 2 + i] & 0xffffffffu));
    }
    icons.push_back(std::move(icon));
    at += 2 + count;
  }
  return icons;
}

unsigned long windowPid(Display* display, Window window) {
  auto pid = longsProperty(display, window, atom(display, "_NET_WM_PID"), XA_CARDINAL);
  return pid.size() == 1 ? pid[0] : 0;
}

std::string clientMachine(Display* display, Window window) {
  return textProperty(display, window, XA_WM_CLIENT_MACHINE, XA_STRING);
}

std::optional<Window> findWindow(Display* display, const std::string& title) {
  for (Window w : clientWindows(display)) {
    // When several windows share the title, the lowest in the stacking order wins.
    if (windowTitle(display, w) == title) return w;
  }
  return std::nullopt;
}

std::vector<std::string> windowTitles(Display* display) {
  std::vector<std::string> titles;
  for (Window w : clientWindows(display)) titles.push_back(windowTitle(display, w));
  return titles;
}

std::optional<Rect> clientRect(Display* display, Window window) {
  std::optional<Rect> rect;
  withoutXErrors(display, [&] {
    XWindowAttributes a{};
    Window child = 0;
    int x = 0, y = 0;
    // The attributes give a position relative to the parent, which may be a frame, so the client's
    // own origin is translated to the root instead.
    if (XGetWindowAttributes(display, window, &a) != 0 &&
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child)) {
      rect = Rect{x, y, a.width, a.height};
    }
  });
  return rect;
}

std::optional<Rect> frameRect(Display* display, Window window) {
  Window root = DefaultRootWindow(display);
  Window top = window;
  // Climbs to the ancestor directly under the root, which is the window itself when nothing has
  // reparented it. Fails if a window on the way vanishes.
  for (;;) {
    auto tree = queryTree(display, top);
    if (!tree) return std::nullopt;
    if (tree->parent == root) break;
    top = tree->parent;
  }
  std::optional<Rect> rect;
  withoutXErrors(display, [&] {
    XWindowAttributes a{};
    if (XGetWindowAttributes(display, top, &a) != 0) {
      // `top` is a child of the root, so its x and y are already root coordinates, of the border's
      // outer corner. Width and height leave the border out: 800 wide with a border of 2 gives
      // 804.
      rect = Rect{a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width};
    }
  });
  return rect;
}

std::optional<Extents> frameExtents(Display* display, Window window) {
  auto e = longsProperty(display, window, atom(display, "_NET_FRAME_EXTENTS"), XA_CARDINAL);
  if (e.size() != 4) return std::nullopt;
  auto side = [](unsigned long v) { return static_cast<int>(v); };
  // The property's order is left, right, top, bottom, the same as the fields of Extents.
  return Extents{side(e[0]), side(e[1]), side(e[2]), side(e[3])};
}

std::optional<Rect> visibleFrame(Display* display, Window window) {
  auto client = clientRect(display, window);
  auto extents = frameExtents(display, window);
  if (!client) return std::nullopt;
  // A manager that does not say draws what it frames the client with.
  if (!extents) return frameRect(display, window);
  const Extents& e = *extents;
  // A client of 800x600 at 100,100 with extents 1, 1, 24, 1 gives 802x625 at 99,76.
  return Rect{client->x - e.left, client->y - e.top, client->width + e.left + e.right,
              client->height + e.top + e.bottom};
}

bool isFullScreen(Display* display, Window window) {
  Atom full = atom(display, "_NET_WM_STATE_FULLSCREEN");
  // The property lists every state the window is in, so full screen may stand anywhere among them.
  for (auto a : longsProperty(display, window, atom(display, "_NET_WM_STATE"), XA_ATOM)) {
    if (a == full) return true;
  }
  return false;
}

Window waitForWindow(Display* display, Process& child, milliseconds timeout) {
  Window window = 0;
  waitUntil(
      [&] {
        auto windows = clientWindows(display);
        if (!windows.empty()) window = windows.front();
        // The look comes before this check, so a window still there when the child has ended is
        // returned.
        return window != 0 || !child.running();
      },
      timeout, milliseconds(1));
  return window;
}

std::optional<Window> waitForWindow(Display* display, const std::string& title,
                                    const std::function<bool()>& running, milliseconds timeout,
                                    milliseconds step) {
  std::optional<Window> window;
  waitUntil(
      [&] {
        if (!running()) return true;
        window = findWindow(display, title);
        return window.has_value();
      },
      timeout, step);
  return window;
}

}  // namespace harness
