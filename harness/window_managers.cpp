#include "harness/window_managers.h"

#include "harness/kiosk_unit.h"

#include <sstream>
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

// sway with Xwayland at once, its one headless output at the size asked
// for, and the harness admitted once Xwayland is up. sway draws its
// borders and titles itself, outside the X window, and tells X clients
// nothing of them (no _NET_FRAME_EXTENTS): without them a tile is what X
// shows of it.
const char* const SWAY_CONFIG =
    "xwayland force\n"
    "default_border none\n"
    "output HEADLESS-1 resolution {width}x{height}\n"
    "exec {ready}\n";

// What {ready} prints before the display's name.
const char* const READY_LINE = "Xwayland for the harness on display ";

// wlroots on a machine with no screen, no input devices and no GPU.
const std::vector<std::string> WLROOTS_HEADLESS{"WLR_BACKENDS=headless",
                                                "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman"};

// The compositors that refuse to run as root run as this one.
const char* const UNPRIVILEGED = "nobody";

// The size of wlroots' headless output, whatever is asked for: cage's
// screen, which the desktop reports (docs/desktops.md shows it in cage's
// row), and labwc's until wlr-randr sizes it. A desktop whose screen is
// another size fails to start, so this is held against wlroots each time.
const int WLROOTS_HEADLESS_WIDTH = 1280;
const int WLROOTS_HEADLESS_HEIGHT = 720;

// What labwc runs once its Xwayland is up (`labwc -s`): its one headless
// output has wlroots' size until wlr-randr sizes it (labwc keeps no output
// settings of its own), then {ready}.
const char* const LABWC_STARTUP =
    "wlr-randr --output HEADLESS-1 --custom-mode {width}x{height} && exec {ready}\n";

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
  Row user(std::string name) && {
    m.user = std::move(name);
    return std::move(*this);
  }
  Row fixedScreen(int width, int height) && {
    m.fixedWidth = width;
    m.fixedHeight = height;
    return std::move(*this);
  }
  Row copied(std::string program) && {
    m.copied = std::move(program);
    return std::move(*this);
  }
  Row closeCommand(std::vector<std::string> command) && {
    m.closeCommand = std::move(command);
    return std::move(*this);
  }
  Row endsWithItsClient() && {
    m.endsWithItsClient = true;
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

// cage as the kiosk's unit starts it, its one client the harness's {ready}.
std::vector<std::string> kioskCage() {
  std::vector<std::string> command = kioskCommand();
  command.push_back("{ready}");
  return command;
}

}  // namespace

std::vector<std::string> unitCompositorCommand(const std::string& unit, const std::string& path) {
  std::istringstream lines(unit);
  const std::string key = "ExecStart=";
  std::vector<std::string> command;
  bool found = false, separated = false;
  std::string program;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(key, 0) != 0) continue;
    if (found) throw std::runtime_error("more than one ExecStart in the unit " + path);
    found = true;
    std::istringstream words(line.substr(key.size()));
    for (std::string word; words >> word;) {
      if (separated) {
        program = word;
        break;
      }
      command.push_back(word);
      separated = word == "--";
    }
  }
  if (!found) throw std::runtime_error("no ExecStart in the unit " + path);
  // Without "--" the compositor would take the program, and the harness's
  // client after it, as its own arguments.
  if (!separated || program.empty())
    throw std::runtime_error("the unit " + path + "'s ExecStart names no program after \"--\": " +
                             (separated ? "nothing follows it" : "it has no \"--\""));
  return command;
}

std::vector<std::string> kioskCommand() {
  return unitCompositorCommand(KIOSK_UNIT, KIOSK_UNIT_PATH);
}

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
      // mutter 44 and later draw an X window's frame in a GTK 4 client of
      // their own (mutter-x11-frames), which renders with OpenGL: on
      // llvmpipe, on a loaded machine, its frames lagged the window's state
      // by more than a test's patience (a full-screen window left under its
      // title, a window left bare). GTK's cairo renderer draws them on the
      // CPU alone, as wlroots' pixman renderer does for sway and cage.
      compositor("mutter-wayland", WM::WAYLAND,
                 withDbus({"mutter", "--wayland", "--headless", "--virtual-monitor",
                           "{width}x{height}", "--wayland-display={socket}", "--sm-disable"}),
                 "Using public X11 display ")
          .env({"GSK_RENDERER=cairo"}),
      // Weston's headless back end loses Xwayland on the first XTest
      // pointer motion; its X11 back end, on our X server, does not.
      compositor("weston", WM::WAYLAND_ON_X11,
                 {"weston", "--backend=x11-backend.so", "--width={width}", "--height={height}",
                  "--use-pixman", "--xwayland", "--socket={socket}", "--idle-time=0"},
                 "xserver listening on display "),
      // Plasma's compositor as a Plasma session on Wayland starts it, on its
      // virtual back end. Debian gives kwin_wayland the file capability
      // cap_sys_resource, which a container refuses: its execve fails with
      // EPERM, and kwin_wayland_wrapper then waits for good. A copy has no
      // capability; it keeps the name, by which kwin finds its Qt plugins.
      compositor(
          "kwin-wayland", WM::WAYLAND,
          withDbus({"kwin_wayland", "--virtual", "--width", "{width}", "--height", "{height}",
                    "--xwayland", "--socket", "{socket}", "--no-lockscreen", "{ready}"}),
          READY_LINE)
          .copied("kwin_wayland"),
      // sway's X window manager ignores _NET_CLOSE_WINDOW: sway closes a
      // window through its IPC, whose socket it names by its user and process.
      compositor("sway", WM::WAYLAND, {"sway", "--config", "{config}"}, READY_LINE)
          .config(SWAY_CONFIG)
          .closeCommand({"sh", "-c",
                         "SWAYSOCK=$(echo {runtime}/sway-ipc.*.sock) exec swaymsg '[id={window}]' "
                         "kill"})
          .env(WLROOTS_HEADLESS)
          .user(UNPRIVILEGED),
      // A kiosk: its one output is wlroots' headless one, whatever is asked for.
      compositor("cage", WM::WAYLAND, kioskCage(), READY_LINE)
          .env(WLROOTS_HEADLESS)
          .user(UNPRIVILEGED)
          .fixedScreen(WLROOTS_HEADLESS_WIDTH, WLROOTS_HEADLESS_HEIGHT)
          .endsWithItsClient(),
      // The Raspberry Pi's desktop; in Debian 13, not 12.
      compositor("labwc", WM::WAYLAND, {"labwc", "-s", "sh {config}"}, READY_LINE)
          .config(LABWC_STARTUP)
          .env(WLROOTS_HEADLESS)
          .user(UNPRIVILEGED),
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
