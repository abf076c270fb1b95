// The window managers a virtual desktop can run: how each starts on a
// headless X server, or as a Wayland compositor with Xwayland, and what
// shows it is ready. Every one is ready once it has taken in a probe window
// (WM_STATE on it); an EWMH one must first have announced itself.
#ifndef SHAPES_HARNESS_WINDOW_MANAGERS_H
#define SHAPES_HARNESS_WINDOW_MANAGERS_H

#include <string>
#include <utility>
#include <vector>

namespace harness {

struct WindowManager {
  // Where the program's windows go.
  enum Kind {
    NONE,            // straight on our X server, unmanaged
    X11,             // on our X server, under the manager
    WAYLAND,         // on the compositor's Xwayland; no X server of ours
    WAYLAND_ON_X11,  // on the compositor's Xwayland; the compositor shows on our X server
  };
  std::string name;                  // what tests and the table call it
  Kind kind = X11;                   // where it runs
  std::vector<std::string> command;  // {config}, {width}, {height}, {socket} are filled in
  std::vector<std::string> env;      // added to the desktop's environment
  std::string config;                // written to {config}, {width} and {height} filled in
  std::vector<std::pair<std::string, std::string>> homeFiles;  // (path in HOME, text) written first
  bool ewmh = true;           // ready once _NET_SUPPORTING_WM_CHECK names its window
  std::string displayLine;    // Wayland: the log text that precedes its Xwayland display
  bool pointerFocus = false;  // keys go to the window under the pointer
  bool unprivileged = false;  // runs as the user nobody, who owns its HOME and XDG_RUNTIME_DIR
};

// Every window manager the harness can start, openbox first.
const std::vector<WindowManager>& windowManagers();
// The one named `name`; throws std::invalid_argument when there is none.
const WindowManager& windowManager(const std::string& name);

}  // namespace harness

#endif
