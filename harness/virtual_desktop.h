// A virtual desktop: an X server of its own and a window manager on it.
#ifndef SHAPES_HARNESS_VIRTUAL_DESKTOP_H
#define SHAPES_HARNESS_VIRTUAL_DESKTOP_H

#include <X11/Xlib.h>

#include <memory>
#include <string>
#include <vector>

#include "harness/process.h"
#include "harness/window_managers.h"
#include "harness/x_servers.h"

namespace harness {

// An X server of its own (`server`: Xvfb at 24 bits unless asked
// otherwise), on a display number it picks itself, with one screen of
// `width` by `height`, and the window manager named `manager` (one of
// windowManagers()) on it, ready to take windows in. For a Wayland
// compositor the display is the compositor's Xwayland; a compositor with a
// screen of its own size (cage) gives that size instead. The manager gets a
// HOME and XDG_RUNTIME_DIR of its own. Throws std::invalid_argument for a
// name that is not in a table, and std::runtime_error when the server or
// the manager cannot be started.
class VirtualDesktop {
 public:
  VirtualDesktop(int width, int height, const std::string& manager = "openbox",
                 const ServerChoice& server = {});
  ~VirtualDesktop();
  VirtualDesktop(const VirtualDesktop&) = delete;
  VirtualDesktop& operator=(const VirtualDesktop&) = delete;

  // The display the program's windows go to.
  const std::string& displayName() const { return displayName_; }
  // The window manager's name.
  const std::string& manager() const { return manager_; }
  // The window manager's XDG_RUNTIME_DIR.
  std::string runtimeDir() const { return files_.file("run"); }
  // The harness's own connection to the server.
  Display* display() const { return display_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // The environment of a program that should run on this desktop.
  std::vector<std::string> environment(std::vector<std::string> extra = {}) const;
  // Closes `window` as its manager does: with the manager's own command
  // where it has one, else by asking it (_NET_CLOSE_WINDOW). Throws
  // std::runtime_error when the command fails.
  void closeWindow(Window window);
  // Stops the X server now, as if the display went away.
  void stopServer();

 private:
  void startManager(const WindowManager& m);
  void fail(const std::string& what);

  int width_;
  int height_;
  std::string manager_;
  TempDir files_;  // the manager's HOME, XDG_RUNTIME_DIR, config and log
  std::string displayName_;
  std::string xauthority_;
  std::unique_ptr<RunningServer> server_;
  std::unique_ptr<Process> windowManager_;
  Display* display_ = nullptr;
  pid_t readyPid_ = 0;  // the {ready} script's process, once it has named its display
};

// The name of the user `uid`; throws std::runtime_error when the system
// knows no such user.
std::string userName(uid_t uid);
// The process id that follows "kept by process " in a compositor's log
// (what {ready} prints); throws std::runtime_error when the log has none.
pid_t keptByProcess(const std::string& log);
// Makes `path` (X's socket folder) a folder as X servers make it, root's
// with mode 1777, and says so in one line on stderr when it was another's
// or of another mode; throws std::runtime_error when it is not a folder or
// cannot be made one so. For root.
void ensureXSocketFolder(const std::string& path);

}  // namespace harness

#endif
