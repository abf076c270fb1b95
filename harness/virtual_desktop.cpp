#include "harness/virtual_desktop.h"

#include <X11/Xatom.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>

#include "harness/input.h"
#include "harness/x11.h"

namespace harness {

namespace {

// How long each stage of a desktop's start (its display named and opened,
// the window manager announced, a window taken in) may take: not a
// measure of the machine's speed but the limit past which the desktop is
// broken, not slow. The slowest whole start seen, of mutter 48 pinned to 2
// cores beside 4 cases and busy loops, took 6.2 s (tests/support/demo.h).
constexpr milliseconds START_LIMIT{20000};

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
      START_LIMIT, milliseconds(0));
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

// The harness's script of {ready}: Xwayland admits only its owner, and
// the harness may be another user.
std::string readyScript(const std::string& line) {
  return "#!/bin/sh\n"
         "xhost +si:localuser:" +
         userName(getuid()) +
         " >/dev/null || exit 1\n"
         "echo \"" +
         line +
         "$DISPLAY, kept by process $$\"\n"
         "exec sleep 2147483647\n";
}

// The path of `program` on PATH, or `program` itself when it is a path
// to an executable; empty when there is none.
std::string onPath(const std::string& program) {
  if (program.find('/') != std::string::npos)
    return access(program.c_str(), X_OK) == 0 ? program : "";
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  for (size_t from = 0; from <= dirs.size();) {
    size_t to = dirs.find(':', from);
    if (to == std::string::npos) to = dirs.size();
    std::string file = dirs.substr(from, to - from) + "/" + program;
    if (access(file.c_str(), X_OK) == 0) return file;
    from = to + 1;
  }
  return "";
}

// Removes the X display locks (and their sockets) of servers that are
// gone. X servers ended by a signal leave them, as the harness's are, and
// root's cannot be removed by a compositor running as another user in the
// sticky /tmp: wlroots then passes those numbers by, and gives up after
// the first 33. An X server, root, removes them itself as it starts.
void removeStaleLocks() {
  for (int n = 0; n <= 32; ++n) {
    const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
    const std::string text = readFile(lock);
    const long pid = std::atol(text.c_str());
    if (pid <= 0 || kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    unlink(lock.c_str());
    unlink(("/tmp/.X11-unix/X" + std::to_string(n)).c_str());
  }
}

// What wlroots logs when it finds none of its X displays free.
const char* const WLROOTS_FULL = "No display available in the first 33";

// Whether one of the 33 X displays wlroots tries is free: no server
// listens on its abstract socket.
bool freeWlrootsDisplay() {
  const std::string sockets = readFile("/proc/net/unix");
  for (int n = 0; n <= 32; ++n) {
    if (sockets.find("@/tmp/.X11-unix/X" + std::to_string(n) + "\n") == std::string::npos)
      return true;
  }
  return false;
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

}  // namespace

std::string userName(uid_t uid) {
  errno = 0;
  const passwd* user = getpwuid(uid);
  if (user == nullptr)
    throw std::runtime_error("VirtualDesktop: the system knows no user of uid " +
                             std::to_string(uid) +
                             (errno != 0 ? std::string(": ") + std::strerror(errno) : ""));
  return user->pw_name;
}

pid_t keptByProcess(const std::string& log) {
  const std::string mark = "kept by process ";
  const size_t at = log.find(mark);
  const size_t from = at == std::string::npos ? at : at + mark.size();
  const size_t to = at == std::string::npos ? at : log.find_first_not_of("0123456789", from);
  const long pid = at == std::string::npos || to == from ? 0 : std::atol(log.c_str() + from);
  if (pid <= 0)
    throw std::runtime_error("VirtualDesktop: its log names no process after \"" + mark +
                             "\": " + tail(log));
  return static_cast<pid_t>(pid);
}

void ensureXSocketFolder(const std::string& path) {
  const mode_t wanted = S_ISVTX | S_IRWXU | S_IRWXG | S_IRWXO;
  if (mkdir(path.c_str(), wanted) == 0) {
    // (Less the umask.)
    if (chmod(path.c_str(), wanted) != 0)
      throw std::runtime_error("VirtualDesktop: cannot give " + path +
                               " mode 1777: " + std::strerror(errno));
    return;
  }
  struct stat folder {};
  if (errno != EEXIST || lstat(path.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode))
    throw std::runtime_error("VirtualDesktop: " + path +
                             " is not a folder X can keep its sockets in");
  const mode_t mode = folder.st_mode & 07777;
  if (mode == wanted && folder.st_uid == 0) return;
  char was[64];
  std::snprintf(was, sizeof was, "uid %u's, mode %04o", static_cast<unsigned>(folder.st_uid),
                static_cast<unsigned>(mode));
  if (chown(path.c_str(), 0, 0) != 0 || chmod(path.c_str(), wanted) != 0)
    throw std::runtime_error("VirtualDesktop: " + path + " is " + was +
                             ", and cannot be made root's with mode 1777: " + std::strerror(errno));
  // wlroots refuses a socket folder that is neither root's nor its own, or
  // that others may write in without the sticky bit.
  std::fprintf(stderr,
               "VirtualDesktop: %s was %s; made it root's with mode 1777, as X servers make it\n",
               path.c_str(), was);
}

VirtualDesktop::VirtualDesktop(int width, int height, const std::string& manager,
                               const ServerChoice& server)
    : width_(width), height_(height), manager_(manager) {
  const WindowManager& m = windowManager(manager);
  if (m.fixedWidth > 0) {
    width_ = m.fixedWidth;
    height_ = m.fixedHeight;
  }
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
                                                          {"{socket}", "wayland-desktop"},
                                                          {"{ready}", files_.file("ready")}};
  if (!m.config.empty()) std::ofstream(files_.file("config")) << fill(m.config, values);
  // {ready}, where the command or its config runs it.
  bool ready = m.config.find("{ready}") != std::string::npos;
  for (const auto& part : m.command) ready = ready || part.find("{ready}") != std::string::npos;
  if (ready) {
    std::ofstream(files_.file("ready")) << readyScript(m.displayLine);
    chmod(files_.file("ready").c_str(), 0755);
  }
  for (const auto& [path, text] : m.homeFiles) {
    const std::filesystem::path file = std::filesystem::path(home) / path;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
  }
  std::vector<std::string> command;
  for (const auto& part : m.command) command.push_back(fill(part, values));
  // What it runs: its program, the one a launcher's "--" names, and xhost
  // for {ready}.
  std::vector<std::string> needs(m.command.begin(),
                                 m.command.begin() + (m.command.empty() ? 0 : 1));
  for (size_t i = 0; i + 1 < m.command.size(); ++i) {
    if (m.command[i] == "--") needs.push_back(m.command[i + 1]);
  }
  for (const auto& part : m.command) {
    if (part == "{ready}") needs.push_back("xhost");
  }
  for (const auto& program : needs) {
    if (program.find('{') == std::string::npos && onPath(program).empty())
      throw std::runtime_error("VirtualDesktop: " + m.name + " needs " + program +
                               ", which is not installed");
  }
  if (!m.copied.empty()) {
    std::string original = onPath(m.copied);
    if (original.empty())
      throw std::runtime_error("VirtualDesktop: " + m.name + " needs " + m.copied +
                               ", which is not on PATH");
    std::string copy = files_.file("bin/") + m.copied;
    std::filesystem::create_directories(files_.file("bin"));
    std::filesystem::copy_file(original, copy);
    for (auto& part : command) {
      if (part == m.copied) part = copy;
    }
  }
  // X's socket folder, which the compositor's Xwayland would otherwise
  // make: as its user's, which wlroots then refuses to others, or, as
  // root, without others' write, which Xwayland itself then refuses.
  if (m.kind == WindowManager::WAYLAND && geteuid() == 0) ensureXSocketFolder("/tmp/.X11-unix");
  if (!m.user.empty() && geteuid() == 0) {
    // It refuses root: its own user's HOME and XDG_RUNTIME_DIR, the rest
    // of ours only to pass through.
    const passwd* user = getpwnam(m.user.c_str());
    if (user == nullptr)
      throw std::runtime_error("VirtualDesktop: " + m.name +
                               " refuses root, and there is no user " + m.user + " to run it as");
    if (chmod(files_.path().c_str(), 0711) != 0 ||
        chown(home.c_str(), user->pw_uid, user->pw_gid) != 0 ||
        chown(runtime.c_str(), user->pw_uid, user->pw_gid) != 0)
      throw std::runtime_error("VirtualDesktop: cannot hand " + files_.path() + " to " + m.user);
    removeStaleLocks();
    command.insert(command.begin(), {"setpriv", "--reuid=" + std::to_string(user->pw_uid),
                                     "--regid=" + std::to_string(user->pw_gid), "--clear-groups"});
  }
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
    const auto deadline = std::chrono::steady_clock::now() + START_LIMIT;
    for (;;) {
      bool full = false;
      waitUntil(
          [&] {
            const std::string text = readFile(log);
            name = displayAfter(text, m.displayLine);
            full = text.find(WLROOTS_FULL) != std::string::npos;
            return name.has_value() || full || !windowManager_->running();
          },
          START_LIMIT, milliseconds(10));
      if (!full) break;
      // The machine's other X servers hold every display wlroots tries: it
      // starts again once one is free, within the same deadline.
      std::fprintf(stderr,
                   "VirtualDesktop: %s: \"%s\" (X displays); started again once one is free\n",
                   m.name.c_str(), WLROOTS_FULL);
      windowManager_.reset();
      // What it left in its runtime folder (sway's IPC socket, named by its
      // process, among them) goes with it, or the next would find two.
      for (const auto& entry : std::filesystem::directory_iterator(runtime))
        std::filesystem::remove_all(entry.path());
      const bool free = waitUntil(
          [&] { return std::chrono::steady_clock::now() > deadline || freeWlrootsDisplay(); },
          START_LIMIT, milliseconds(20));
      if (!free || std::chrono::steady_clock::now() > deadline)
        fail(std::string("found no free X display: ") + WLROOTS_FULL);
      windowManager_ = std::make_unique<Process>(command, env, Streams{log, log});
    }
    if (!name) fail("announced no Xwayland display");
    displayName_ = *name;
    // Which {ready} keeps the display, for the ordered stop (stopServer).
    if (ready) {
      try {
        readyPid_ = keptByProcess(readFile(log));
      } catch (const std::runtime_error&) {
        fail("named its display, but no process keeping it");
      }
    }
    // mutter's Xwayland admits only those holding the cookie it writes.
    for (const auto& entry : std::filesystem::directory_iterator(runtime)) {
      if (entry.path().filename().string().rfind(".mutter-Xwaylandauth.", 0) == 0)
        xauthority_ = entry.path().string();
    }
  }
  waitUntil([&] { return (display_ = openDisplay(displayName_, xauthority_)) != nullptr; },
            START_LIMIT, milliseconds(50));
  if (display_ == nullptr) fail("cannot open " + displayName_);
  const int screen = DefaultScreen(display_);
  if (!m.displayLine.empty() &&
      (DisplayWidth(display_, screen) != width_ || DisplayHeight(display_, screen) != height_)) {
    fail("gives a screen of " + std::to_string(DisplayWidth(display_, screen)) + "x" +
         std::to_string(DisplayHeight(display_, screen)) + ", not " + std::to_string(width_) + "x" +
         std::to_string(height_));
  }
  // freeglut looks for an EWMH window manager once, at start-up: be sure it is there.
  if (m.ewmh && !waitUntil([&] { return announced(display_); }, START_LIMIT, milliseconds(10))) {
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

void VirtualDesktop::closeWindow(Window window) {
  const WindowManager& m = windowManager(manager_);
  if (m.closeCommand.empty()) {
    harness::closeWindow(display_, window);
    return;
  }
  std::vector<std::pair<std::string, std::string>> values{{"{window}", std::to_string(window)},
                                                          {"{runtime}", runtimeDir()}};
  std::vector<std::string> command;
  for (const auto& part : m.closeCommand) command.push_back(fill(part, values));
  const std::string out = files_.file("close.out");
  Process closing(command, {"XDG_RUNTIME_DIR=" + runtimeDir()}, Streams{out, out});
  auto status = closing.wait(milliseconds(5000));
  if (!status || describeStatus(*status) != "exit 0")
    throw std::runtime_error("VirtualDesktop: " + m.name + " did not close the window: " +
                             (status ? describeStatus(*status) : "still running") + ", " +
                             readFile(out));
}

void VirtualDesktop::stopServer() {
  if (display_ != nullptr) XCloseDisplay(display_);
  display_ = nullptr;
  if (windowManager_ && readyPid_ > 0) {
    // The compositor alone first, so that it ends cleanly, Xwayland with
    // it: ended all at once, sway may start a second Xwayland, and cage
    // crashes on a signal and leaves its X socket behind, but ends
    // cleanly when its one client does.
    kill(readyPid_, SIGTERM);
    if (!windowManager(manager_).endsWithItsClient) windowManager_->signal(SIGTERM);
    windowManager_->wait(milliseconds(5000));
    readyPid_ = 0;
  }
  windowManager_.reset();
  server_.reset();
}

}  // namespace harness
