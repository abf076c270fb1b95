#include "harness/virtual_desktop.h"

#include <X11/Xatom.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>

#include "harness/x11.h"

namespace harness {

namespace {

// The window manager announces itself before it is ready to take windows
// in, and a window mapped too early can stay unmapped for good. A probe
// window that it frames shows it is ready; the probe is mapped again
// until it is.
bool waitUntilManaging(Display* display) {
  Window root = DefaultRootWindow(display);
  XSetWindowAttributes attributes{};
  Window probe = XCreateWindow(display, root, 0, 0, 16, 16, 0, CopyFromParent, InputOutput,
                               CopyFromParent, 0, &attributes);
  Atom wmState = atom(display, "WM_STATE");
  bool managed = waitUntil(
      [&] {
        XUnmapWindow(display, probe);
        XMapWindow(display, probe);
        XFlush(display);
        return waitUntil([&] { return !longsProperty(display, probe, wmState, wmState).empty(); },
                         milliseconds(1000), milliseconds(5));
      },
      milliseconds(20000), milliseconds(0));
  XDestroyWindow(display, probe);
  XSync(display, False);
  return managed;
}

// Whether an EWMH window manager has announced itself: the root's
// _NET_SUPPORTING_WM_CHECK names a window that names itself.
bool announced(Display* display) {
  Atom check = atom(display, "_NET_SUPPORTING_WM_CHECK");
  auto w = longsProperty(display, DefaultRootWindow(display), check, XA_WINDOW);
  if (w.empty()) return false;
  auto self = longsProperty(display, w[0], check, XA_WINDOW);
  return !self.empty() && self[0] == w[0];
}

// The display number that follows `line` in the log, once it is there.
std::optional<std::string> displayAfter(const std::string& log, const std::string& line) {
  size_t at = log.find(line);
  if (at == std::string::npos) return std::nullopt;
  size_t colon = log.find(':', at + line.size());
  size_t end = log.find_first_not_of("0123456789", colon + 1);
  if (colon == std::string::npos || end == std::string::npos || end == colon + 1)
    return std::nullopt;
  return log.substr(colon, end - colon);
}

// Opens `name` with `xauthority` as the authority file, if there is one.
Display* openDisplay(const std::string& name, const std::string& xauthority) {
  if (xauthority.empty()) return XOpenDisplay(name.c_str());
  const char* old = std::getenv("XAUTHORITY");
  std::string saved = old != nullptr ? old : "";
  setenv("XAUTHORITY", xauthority.c_str(), 1);
  Display* display = XOpenDisplay(name.c_str());
  if (old != nullptr) {
    setenv("XAUTHORITY", saved.c_str(), 1);
  } else {
    unsetenv("XAUTHORITY");
  }
  return display;
}

// The user nobody, whom every Debian system has: a compositor that refuses
// root runs as nobody. Xwayland admits its owner by name, so the user
// needs one.
const passwd& nobody() {
  static const passwd* user = getpwnam("nobody");
  if (user == nullptr) throw std::runtime_error("VirtualDesktop: there is no user nobody");
  return *user;
}

// Hands `path` and all in it to the user nobody.
void giveToNobody(const std::string& path) {
  const passwd& user = nobody();
  std::vector<std::string> paths{path};
  if (std::filesystem::is_directory(path)) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
      paths.push_back(entry.path().string());
  }
  for (const auto& p : paths) {
    if (chown(p.c_str(), user.pw_uid, user.pw_gid) != 0)
      throw std::runtime_error("VirtualDesktop: cannot give " + p + " to nobody");
  }
}

// The folder of X's sockets, which Xwayland started by nobody would
// otherwise make and own, and which wlroots then refuses to others.
void makeXSocketFolder() {
  const char* const folder = "/tmp/.X11-unix";
  if (mkdir(folder, 01777) == 0) chmod(folder, 01777);
}

}  // namespace

VirtualDesktop::VirtualDesktop(int width, int height, const std::string& manager,
                               const ServerChoice& server)
    : width_(width), height_(height), manager_(manager) {
  const WindowManager& m = windowManager(manager);
  if (m.kind != WindowManager::WAYLAND) {
    server_ = std::make_unique<RunningServer>(server, width, height);
    displayName_ = server_->displayName();
  }
  if (m.kind == WindowManager::NONE) {
    display_ = XOpenDisplay(displayName_.c_str());
    if (display_ == nullptr)
      throw std::runtime_error("VirtualDesktop: cannot open " + displayName_);
    return;
  }
  startManager(m);
}

void VirtualDesktop::startManager(const WindowManager& m) {
  std::string home = files_.file("home"), runtime = runtimeDir();
  mkdir(home.c_str(), 0700);
  mkdir(runtime.c_str(), 0700);
  std::vector<std::pair<std::string, std::string>> values{{"{config}", files_.file("config")},
                                                          {"{width}", std::to_string(width_)},
                                                          {"{height}", std::to_string(height_)},
                                                          {"{socket}", "wayland-desktop"}};
  if (!m.config.empty()) std::ofstream(files_.file("config")) << fill(m.config, values);
  for (const auto& [path, text] : m.homeFiles) {
    const std::filesystem::path file = std::filesystem::path(home) / path;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
  }
  std::vector<std::string> command;
  if (m.unprivileged) {
    // nobody gets through our folder to its own HOME, XDG_RUNTIME_DIR and config.
    chmod(files_.path().c_str(), 0711);
    giveToNobody(home);
    giveToNobody(runtime);
    if (!m.config.empty()) giveToNobody(files_.file("config"));
    makeXSocketFolder();
    command = {"setpriv", "--reuid=" + std::to_string(nobody().pw_uid),
               "--regid=" + std::to_string(nobody().pw_gid), "--clear-groups", "--"};
  }
  for (const auto& part : m.command) command.push_back(fill(part, values));
  // Nothing of the caller's session: no display but ours, no bus, no Wayland.
  std::vector<std::string> env{"HOME=" + home,
                               "XDG_RUNTIME_DIR=" + runtime,
                               "XDG_CONFIG_HOME=" + home + "/.config",
                               "XDG_CACHE_HOME=" + home + "/.cache",
                               "XDG_DATA_HOME=" + home + "/.local/share",
                               "DISPLAY=" + displayName_,
                               "WAYLAND_DISPLAY=",
                               "DBUS_SESSION_BUS_ADDRESS="};
  env.insert(env.end(), m.env.begin(), m.env.end());
  const std::string log = files_.file("log");
  windowManager_ = std::make_unique<Process>(command, env, Streams{log, log});

  if (m.kind == WindowManager::WAYLAND || m.kind == WindowManager::WAYLAND_ON_X11) {
    std::optional<std::string> name;
    waitUntil(
        [&] {
          name = displayAfter(readFile(log), m.displayLine);
          return name.has_value() || !windowManager_->running();
        },
        milliseconds(20000), milliseconds(10));
    if (!name) fail("announced no Xwayland display");
    displayName_ = *name;
    // mutter's Xwayland admits only those holding the cookie it writes.
    for (const auto& entry : std::filesystem::directory_iterator(runtime)) {
      if (entry.path().filename().string().rfind(".mutter-Xwaylandauth.", 0) == 0)
        xauthority_ = entry.path().string();
    }
  }
  waitUntil([&] { return (display_ = openDisplay(displayName_, xauthority_)) != nullptr; },
            milliseconds(20000), milliseconds(50));
  if (display_ == nullptr) fail("cannot open " + displayName_);
  // freeglut looks for an EWMH window manager once, at start-up: be sure it is there.
  if (m.ewmh &&
      !waitUntil([&] { return announced(display_); }, milliseconds(20000), milliseconds(10))) {
    fail("did not announce itself");
  }
  if (!waitUntilManaging(display_)) fail("took no window in");
}

void VirtualDesktop::fail(const std::string& what) {
  std::string log = readFile(files_.file("log"));
  stopServer();
  throw std::runtime_error("VirtualDesktop: " + manager_ + " " + what +
                           "; its log ends: " + tail(log));
}

VirtualDesktop::~VirtualDesktop() { stopServer(); }

std::vector<std::string> VirtualDesktop::environment(std::vector<std::string> extra) const {
  extra.push_back("DISPLAY=" + displayName_);
  if (!xauthority_.empty()) extra.push_back("XAUTHORITY=" + xauthority_);
  return extra;
}

void VirtualDesktop::stopServer() {
  if (display_ != nullptr) XCloseDisplay(display_);
  display_ = nullptr;
  windowManager_.reset();
  server_.reset();
}

}  // namespace harness
