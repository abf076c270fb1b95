#include "desktop/managers.h"

#include <stdexcept>

namespace desktop {

namespace {

// i3 with no bar and nothing started at login: with the stock config a
// first-run wizard and a status bar cover part of the screen.
const char* const I3_CONFIG =
    "# i3 config file (v4)\n"
    "font pango:monospace 8\n";

// twm places a new window where the pointer clicks unless told otherwise,
// and the program waits inside window creation until it does. Its default
// fonts need font packages; the X server's built-in "fixed" does.
const char* const TWM_CONFIG =
    "RandomPlacement\n"
    "NoGrabServer\n"
    "TitleFont \"fixed\"\n"
    "ResizeFont \"fixed\"\n"
    "MenuFont \"fixed\"\n"
    "IconFont \"fixed\"\n"
    "IconManagerFont \"fixed\"\n";

}  // namespace

const std::vector<WindowManager>& windowManagers() {
  using WM = WindowManager;
  const std::vector<std::string> dbus{"dbus-run-session", "--"};
  auto withDbus = [&](std::vector<std::string> command) {
    command.insert(command.begin(), dbus.begin(), dbus.end());
    return command;
  };
  static const std::vector<WindowManager> all{
      {"openbox", WM::X11, {"openbox", "--sm-disable"}, {}, "", true, ""},
      {"xfwm4", WM::X11, withDbus({"xfwm4", "--sm-client-disable"}), {}, "", true, ""},
      {"fluxbox", WM::X11, {"fluxbox"}, {}, "", true, ""},
      {"icewm", WM::X11, {"icewm"}, {}, "", true, ""},
      {"awesome", WM::X11, {"awesome"}, {}, "", true, ""},
      {"metacity", WM::X11, withDbus({"metacity", "--replace", "--sm-disable"}), {}, "", true, ""},
      // marco aborts without the MATE settings schemas.
      {"marco", WM::X11, withDbus({"marco", "--replace", "--sm-disable"}), {}, "", true, ""},
      {"mutter",
       WM::X11,
       withDbus({"mutter", "--x11", "--replace", "--sm-disable"}),
       {},
       "",
       true,
       ""},
      // kwin draws no decorations without its Breeze style.
      {"kwin", WM::X11, withDbus({"kwin_x11", "--replace"}), {"QT_QPA_PLATFORM=xcb"}, "", true, ""},
      {"i3", WM::X11, {"i3", "-c", "{config}"}, {}, I3_CONFIG, true, ""},
      {"twm", WM::X11, {"twm", "-f", "{config}"}, {}, TWM_CONFIG, false, "", true},
      {"none", WM::NONE, {}, {}, "", false, "", true},
      {"mutter-wayland",
       WM::WAYLAND,
       withDbus({"mutter", "--wayland", "--headless", "--virtual-monitor", "{width}x{height}",
                 "--wayland-display={socket}", "--sm-disable"}),
       {},
       "",
       true,
       "Using public X11 display "},
      // Weston's headless back end loses Xwayland on the first XTest
      // pointer motion; its X11 back end, on our X server, does not.
      {"weston",
       WM::WAYLAND_ON_X11,
       {"weston", "--backend=x11-backend.so", "--width={width}", "--height={height}",
        "--use-pixman", "--xwayland", "--socket={socket}", "--idle-time=0"},
       {},
       "",
       true,
       "xserver listening on display "},
  };
  return all;
}

const WindowManager& windowManager(const std::string& name) {
  for (const auto& m : windowManagers()) {
    if (m.name == name) return m;
  }
  throw std::invalid_argument("no window manager named " + name);
}

}  // namespace desktop
