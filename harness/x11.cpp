#include "harness/x11.h"

namespace harness {

namespace {

// X errors on windows that vanish under us are expected; count them instead
// of letting Xlib end the process.
int xErrors = 0;
int countError(Display*, XErrorEvent*) {
  ++xErrors;
  return 0;
}

}  // namespace

// Runs `request` with X errors trapped; true when it caused none.
bool withoutXErrors(Display* display, const std::function<void()>& request) {
  XSync(display, False);
  int before = xErrors;
  auto previous = XSetErrorHandler(countError);
  request();
  XSync(display, False);
  XSetErrorHandler(previous);
  return xErrors == before;
}

Atom atom(Display* display, const char* name) { return XInternAtom(display, name, False); }

namespace {

// A property's items (its first 16 MiB: a window icon's fit), when it has
// the `type` and `format` asked for:
// unsigned long for format 32 (WINDOW, ATOM), char for format 8 (text).
template <typename Item>
std::vector<Item> property(Display* display, Window window, Atom name, Atom type, int format) {
  std::vector<Item> items;
  withoutXErrors(display, [&] {
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, name, 0, 1 << 22, False, type, &actualType,
                           &actualFormat, &count, &remaining, &data) == Success &&
        data != nullptr) {
      if (actualType == type && actualFormat == format) {
        auto* first = reinterpret_cast<Item*>(data);
        items.assign(first, first + count);
      }
      XFree(data);
    }
  });
  return items;
}

}  // namespace

std::vector<unsigned long> longsProperty(Display* display, Window window, Atom name, Atom type) {
  return property<unsigned long>(display, window, name, type, 32);
}

std::string textProperty(Display* display, Window window, Atom name, Atom type) {
  auto chars = property<char>(display, window, name, type, 8);
  return std::string(chars.begin(), chars.end());
}

std::optional<Tree> queryTree(Display* display, Window window) {
  std::optional<Tree> tree;
  withoutXErrors(display, [&] {
    Window root = 0, parent = 0;
    Window* kids = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, window, &root, &parent, &kids, &count) != 0) {
      tree = Tree{parent, std::vector<Window>(kids, kids + count)};
      if (kids != nullptr) XFree(kids);
    }
  });
  return tree;
}

void sendRootMessage(Display* display, Window window, const char* type,
                     std::initializer_list<long> data) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = atom(display, type);
  event.xclient.format = 32;
  int i = 0;
  for (long value : data) event.xclient.data.l[i++] = value;
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display);
}

}  // namespace harness
