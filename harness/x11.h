// Small Xlib helpers the harness shares: atoms, properties, the window
// tree, messages to the window manager, and requests whose X errors are
// expected because the window may vanish under us.
#ifndef SHAPES_HARNESS_X11_H
#define SHAPES_HARNESS_X11_H

#include <X11/Xlib.h>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace harness {

// Runs `request` with X errors trapped; true when it caused none.
bool withoutXErrors(Display* display, const std::function<void()>& request);

// The atom of `name`, created if need be.
Atom atom(Display* display, const char* name);

// A format-32 property's items (WINDOW, ATOM, CARDINAL); empty when it is
// missing or of another type.
std::vector<unsigned long> longsProperty(Display* display, Window window, Atom name, Atom type);
// A format-8 property as text; empty when it is missing or of another type.
std::string textProperty(Display* display, Window window, Atom name, Atom type);

// A window's parent and children.
struct Tree {
  Window parent = 0;
  std::vector<Window> children;
};
// The tree around `window`, if the window still exists.
std::optional<Tree> queryTree(Display* display, Window window);

// Sends a client message about `window` to the root, as pagers and
// taskbars ask the window manager for things.
void sendRootMessage(Display* display, Window window, const char* type,
                     std::initializer_list<long> data);

}  // namespace harness

#endif
