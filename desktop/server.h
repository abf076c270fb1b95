// A virtual desktop: an X server of its own and a window manager on it.
#ifndef SHAPES_DESKTOP_SERVER_H
#define SHAPES_DESKTOP_SERVER_H

#include <X11/Xlib.h>

#include <memory>
#include <string>
#include <vector>

#include "desktop/process.h"

namespace desktop {

// An X server of its own, on a display number it picks itself, with one
// screen of `width` by `height` at 24 bits, and openbox on it when asked.
// Throws std::runtime_error when either cannot be started.
class Desktop {
 public:
  Desktop(int width, int height, bool windowManager = true);
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  const std::string& displayName() const { return displayName_; }
  // The harness's own connection to the server.
  Display* display() const { return display_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // The environment of a program that should run on this desktop.
  std::vector<std::string> environment(std::vector<std::string> extra = {}) const;
  // Stops the X server now, as if the display went away.
  void stopServer();

 private:
  int width_;
  int height_;
  std::string displayName_;
  std::unique_ptr<Process> server_;
  std::unique_ptr<Process> windowManager_;
  Display* display_ = nullptr;
};

}  // namespace desktop

#endif
