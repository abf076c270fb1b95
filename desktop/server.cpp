#include "desktop/server.h"

#include <X11/Xatom.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <stdexcept>

#include "desktop/x11.h"

namespace desktop {

namespace {

using Clock = std::chrono::steady_clock;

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
  bool managed = false;
  auto deadline = Clock::now() + milliseconds(20000);
  while (!managed && Clock::now() < deadline) {
    XUnmapWindow(display, probe);
    XMapWindow(display, probe);
    XFlush(display);
    managed = waitUntil([&] { return !longsProperty(display, probe, wmState, wmState).empty(); },
                        milliseconds(1000), milliseconds(5));
  }
  XDestroyWindow(display, probe);
  XSync(display, False);
  return managed;
}

}  // namespace

Desktop::Desktop(int width, int height, bool windowManager) : width_(width), height_(height) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("Desktop: pipe failed");
  std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  Streams streams;
  streams.keepFd = fds[1];
  server_ = std::make_unique<Process>(
      std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                               "-nolisten", "tcp", "-noreset"},
      std::vector<std::string>{}, streams);
  close(fds[1]);

  // Xvfb writes its display number once it accepts connections.
  std::string number;
  auto deadline = Clock::now() + milliseconds(20000);
  while (Clock::now() < deadline && number.find('\n') == std::string::npos) {
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, 100) > 0) {
      char buffer[32];
      ssize_t n = read(fds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      number.append(buffer, static_cast<size_t>(n));
    }
  }
  close(fds[0]);
  if (number.find('\n') == std::string::npos)
    throw std::runtime_error("Desktop: Xvfb did not start");
  displayName_ = ":" + number.substr(0, number.find('\n'));
  display_ = XOpenDisplay(displayName_.c_str());
  if (display_ == nullptr) throw std::runtime_error("Desktop: cannot open " + displayName_);

  if (!windowManager) return;
  windowManager_ =
      std::make_unique<Process>(std::vector<std::string>{"openbox", "--sm-disable"}, environment());
  // freeglut looks for an EWMH window manager once, at start-up: be sure it is there.
  Window root = DefaultRootWindow(display_);
  Atom check = atom(display_, "_NET_SUPPORTING_WM_CHECK");
  bool ready = waitUntil(
      [&] {
        auto w = longsProperty(display_, root, check, XA_WINDOW);
        if (w.empty()) return false;
        auto self = longsProperty(display_, w[0], check, XA_WINDOW);
        return !self.empty() && self[0] == w[0];
      },
      milliseconds(20000), milliseconds(10));
  if (!ready || !waitUntilManaging(display_)) {
    XCloseDisplay(display_);
    throw std::runtime_error("Desktop: openbox did not start");
  }
}

Desktop::~Desktop() {
  if (display_ != nullptr) XCloseDisplay(display_);
  windowManager_.reset();
  server_.reset();
}

std::vector<std::string> Desktop::environment(std::vector<std::string> extra) const {
  extra.push_back("DISPLAY=" + displayName_);
  return extra;
}

void Desktop::stopServer() {
  if (display_ != nullptr) XCloseDisplay(display_);
  display_ = nullptr;
  windowManager_.reset();
  server_.reset();
}

}  // namespace desktop
