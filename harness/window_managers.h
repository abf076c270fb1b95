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
  std::string name;  // what tests and the table call it
  Kind kind = X11;   // where it runs
  // {config}, {width}, {height}, {socket}, {ready} are filled in; {ready}: a
  // script that admits the harness to the Xwayland it runs on, names that
  // display after `displayLine` and its own process, and waits
  std::vector<std::string> command;
  std::vector<std::string> env;  // added to the desktop's environment
  std::string config;            // written to a file whose path replaces {config}
  std::vector<std::pair<std::string, std::string>> homeFiles;  // (path in HOME, text) written first
  bool ewmh = true;           // ready once _NET_SUPPORTING_WM_CHECK names its window
  std::string displayLine;    // Wayland: the log text that precedes its Xwayland display
  bool pointerFocus = false;  // keys go to the window under the pointer
  std::string user;     // when the harness is root, runs as this unprivileged user (refuses root)
  int fixedWidth = 0;   // the screen's width whatever is asked; 0: as asked
  int fixedHeight = 0;  // the screen's height whatever is asked; 0: as asked
  // A program of PATH's run from a copy under its own name (see the row)
  std::string copied;
  // Ends once the {ready} script ends, and not cleanly on a signal
  bool endsWithItsClient = false;
  // How it closes a window when it ignores _NET_CLOSE_WINDOW: {window} (the
  // X window, in decimal) and {runtime} (its XDG_RUNTIME_DIR) filled in
  std::vector<std::string> closeCommand;
};

// Every window manager the harness can start, openbox first.
const std::vector<WindowManager>& windowManagers();
// The one named `name`; throws std::invalid_argument when there is none.
const WindowManager& windowManager(const std::string& name);

// The words of the ExecStart of the systemd unit `unit` (its text, from the
// file `path`) up to its "--", which ends them: the compositor's; throws
// std::runtime_error, naming `path`, when it has no ExecStart or more than
// one, or no program after a "--".
std::vector<std::string> unitCompositorCommand(const std::string& unit, const std::string& path);
// The kiosk's systemd unit (kiosk/shapes-kiosk.service.in, built in): its
// compositor's words (unitCompositorCommand).
std::vector<std::string> kioskCommand();

}  // namespace harness

#endif
