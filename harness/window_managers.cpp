#include "harness/window_managers.h"

#include <stdexcept>
#include <utility>

namespace harness {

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

// Debian's fluxbox style has fbsetbg set a wallpaper, which fails on a
// bare X server and says so in an xmessage that takes the focus. Shown
// after the program's window, it stands over it and takes its keys (about
// one start in 500 on a loaded machine). "unset" in the style overlay
// keeps fbsetbg from running.
const char* const FLUXBOX_OVERLAY = "background: unset\n";

// wlroots' compositors run headless, drawing in memory, with no input
// devices: the container has no DRM device, GPU or /dev/input.
const std::vector<std::string> WLROOTS_HEADLESS{"WLR_BACKENDS=headless",
                                                "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman"};

// What labwc runs once it has started its Xwayland (`labwc -s`), with
// DISPLAY set: its one headless output is 1280x720 until wlr-randr sizes
// it (labwc keeps no output settings of its own), and its Xwayland admits
// only labwc's user until xhost lets root, the harness's, in. The last
// line names the display, once all that is done.
const char* const LABWC_STARTUP =
    "wlr-randr --output HEADLESS-1 --custom-mode {width}x{height} &&\n"
    "xhost +si:localuser:root &&\n"
    "echo \"labwc's Xwayland is $DISPLAY\"\n";

// A row of the table, built field by field by name: a field added to
// WindowManager takes its default in every row that does not set it.
struct Row {
  WindowManager m;
  Row env(std::vector<std::string> e) && {
    m.env = std::move(e);
    return std::move(*this);
  }
  Row config(std::string text) && {
    m.config = std::move(text);
    return std::move(*this);
  }
  Row homeFile(std::string path, std::string text) && {
    m.homeFiles.emplace_back(std::move(path), std::move(text));
    return std::move(*this);
  }
  // Ready without announcing itself: it has no EWMH.
  Row noEwmh() && {
    m.ewmh = false;
    return std::move(*this);
  }
  Row pointerFocus() && {
    m.pointerFocus = true;
    return std::move(*this);
  }
  // Refuses to run as root.
  Row unprivileged() && {
    m.unprivileged = true;
    return std::move(*this);
  }
  operator WindowManager() && { return std::move(m); }
};

Row manager(std::string name, WindowManager::Kind kind, std::vector<std::string> command) {
  Row r;
  r.m.name = std::move(name);
  r.m.kind = kind;
  r.m.command = std::move(command);
  return r;
}

// A Wayland compositor, whose log names its Xwayland display after `displayLine`.
Row compositor(std::string name, WindowManager::Kind kind, std::vector<std::string> command,
               std::string displayLine) {
  Row r = manager(std::move(name), kind, std::move(command));
  r.m.displayLine = std::move(displayLine);
  return r;
}

std::vector<std::string> withDbus(std::vector<std::string> command) {
  command.insert(command.begin(), {"dbus-run-session", "--"});
  return command;
}

}  // namespace

const std::vector<WindowManager>& windowManagers() {
  using WM = WindowManager;
  static const std::vector<WindowManager> all{
      manager("openbox", WM::X11, {"openbox", "--sm-disable"}),
      manager("xfwm4", WM::X11, withDbus({"xfwm4", "--sm-client-disable"})),
      manager("fluxbox", WM::X11, {"fluxbox"}).homeFile(".fluxbox/overlay", FLUXBOX_OVERLAY),
      manager("icewm", WM::X11, {"icewm"}),
      manager("awesome", WM::X11, {"awesome"}),
      manager("metacity", WM::X11, withDbus({"metacity", "--replace", "--sm-disable"})),
      // marco aborts without the MATE settings schemas.
      manager("marco", WM::X11, withDbus({"marco", "--replace", "--sm-disable"})),
      manager("mutter", WM::X11, withDbus({"mutter", "--x11", "--replace", "--sm-disable"})),
      // kwin draws no decorations without its Breeze style.
      manager("kwin", WM::X11, withDbus({"kwin_x11", "--replace"})).env({"QT_QPA_PLATFORM=xcb"}),
      manager("i3", WM::X11, {"i3", "-c", "{config}"}).config(I3_CONFIG),
      manager("twm", WM::X11, {"twm", "-f", "{config}"}).config(TWM_CONFIG).noEwmh().pointerFocus(),
      manager("none", WM::NONE, {}).noEwmh().pointerFocus(),
      compositor("mutter-wayland", WM::WAYLAND,
                 withDbus({"mutter", "--wayland", "--headless", "--virtual-monitor",
                           "{width}x{height}", "--wayland-display={socket}", "--sm-disable"}),
                 "Using public X11 display "),
      // Weston's headless back end loses Xwayland on the first XTest
      // pointer motion; its X11 back end, on our X server, does not.
      compositor("weston", WM::WAYLAND_ON_X11,
                 {"weston", "--backend=x11-backend.so", "--width={width}", "--height={height}",
                  "--use-pixman", "--xwayland", "--socket={socket}", "--idle-time=0"},
                 "xserver listening on display "),
      // labwc (the Raspberry Pi's desktop) is in Debian 13, not 12.
      compositor("labwc", WM::WAYLAND, {"labwc", "-s", "sh {config}"}, "labwc's Xwayland is ")
          .env(WLROOTS_HEADLESS)
          .config(LABWC_STARTUP)
          .unprivileged(),
  };
  return all;
}

const WindowManager& windowManager(const std::string& name) {
  for (const auto& m : windowManagers()) {
    if (m.name == name) return m;
  }
  throw std::invalid_argument("no window manager named " + name);
}

}  // namespace harness
