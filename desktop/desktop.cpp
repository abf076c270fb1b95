/*
 * Runs programs on a private Xvfb display, and watches and drives them there through Xlib. A
 * Desktop starts the server, opens a connection and, if asked, waits until openbox manages
 * windows; its environment() then points a Process at that display. Windows are found by walking
 * the tree down from the root. Since a window can vanish between two requests, the lookups trap X
 * errors and come back empty. Waits poll against a deadline, largely through waitUntil.
 */
#include "desktop/desktop.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace desktop {

namespace {

using Clock = std::chrono::steady_clock;

// X errors on windows that vanish under us are expected; count them instead
// of letting Xlib end the process.
int xErrors = 0;
int countError(Display*, XErrorEvent*) {
  ++xErrors;
  return 0;
}

// Runs `request` with X errors trapped; true when it caused none.
bool withoutXErrors(Display* display, const std::function<void()>& request) {
  // Brings in the errors of earlier requests first, so that they are not blamed on `request`.
  XSync(display, False);
  int before = xErrors;
  auto previous = XSetErrorHandler(countError);
  request();
  // Errors arrive asynchronously; without this round trip one could come in after the old handler
  // is back and end the process.
  XSync(display, False);
  XSetErrorHandler(previous);
  return xErrors == before;
}

Atom atom(Display* display, const char* name) { return XInternAtom(display, name, False); }

// A property's items, when it has the `type` and `format` asked for:
// unsigned long for format 32 (WINDOW, ATOM), char for format 8 (text).
template <typename Item>
std::vector<Item> property(Display* display, Window window, Atom name, Atom type, int format) {
  std::vector<Item> items;
  withoutXErrors(display, [&] {
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    // The length 4096 counts 32-bit units, so at most 16384 bytes are read: 4096 items of format
    // 32, or 16384 characters. The rest is left out.
    if (XGetWindowProperty(display, window, name, 0, 4096, False, type, &actualType, &actualFormat,
                           &count, &remaining, &data) == Success &&
        data != nullptr) {
      if (actualType == type && actualFormat == format) {
        // Xlib hands over format 32 items as C longs, 8 bytes each on 64-bit Linux, so Item must
        // not be a 32-bit type there.
        auto* first = reinterpret_cast<Item*>(data);
        items.assign(first, first + count);
      }
      XFree(data);
    }
  });
  return items;
}

std::vector<unsigned long> longsProperty(Display* display, Window window, Atom name, Atom type) {
  return property<unsigned long>(display, window, name, type, 32);
}

std::string textProperty(Display* display, Window window, Atom name, Atom type) {
  auto chars = property<char>(display, window, name, type, 8);
  return std::string(chars.begin(), chars.end());
}

// A window's parent and children, if the window still exists.
struct Tree {
  Window parent = 0;
  std::vector<Window> children;
};
std::optional<Tree> queryTree(Display* display, Window window) {
  std::optional<Tree> tree;
  withoutXErrors(display, [&] {
    Window root = 0, parent = 0;
    Window* kids = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, window, &root, &parent, &kids, &count) != 0) {
      tree = Tree{parent, std::vector<Window>(kids, kids + count)};
      if (kids != nullptr) XFree(kids);
    }
  });
  return tree;
}

// Client windows: those a window manager has taken in (WM_STATE), and,
// with no window manager, titled windows shown straight under the root.
bool isClient(Display* display, Window window, bool topLevel) {
  // WM_STATE settles it at any depth, even for an iconified window; title and map state matter
  // just for windows without it.
  if (!longsProperty(display, window, atom(display, "WM_STATE"), atom(display, "WM_STATE"))
           .empty()) {
    return true;
  }
  if (!topLevel || windowTitle(display, window).empty()) return false;
  XWindowAttributes a{};
  bool ok = withoutXErrors(display, [&] { XGetWindowAttributes(display, window, &a); });
  return ok && a.map_state == IsViewable && !a.override_redirect;
}

// Looks at most three levels below the root: depth 0 tests the root's children, depth 2 their
// grandchildren. Window managers put clients inside frames, so the first level alone would miss
// them. A client's own subtree is not entered.
void collectClients(Display* display, Window window, int depth, std::vector<Window>& found) {
  auto tree = queryTree(display, window);
  if (!tree) return;
  for (Window child : tree->children) {
    if (isClient(display, child, depth == 0)) {
      found.push_back(child);
    } else if (depth < 2) {
      collectClients(display, child, depth + 1, found);
    }
  }
}

}  // namespace

std::vector<Window> clientWindows(Display* display) {
  std::vector<Window> found;
  collectClients(display, DefaultRootWindow(display), 0, found);
  return found;
}

namespace {

// Sends an EWMH request about `window` to the root, where the window manager listens. `data` may
// hold at most five values, the size of data.l. No answer is awaited, so callers must poll for the
// effect.
void sendRootMessage(Display* display, Window window, const char* type,
                     std::initializer_list<long> data) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = atom(display, type);
  event.xclient.format = 32;
  int i = 0;
  for (long value : data) event.xclient.data.l[i++] = value;
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display);
}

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
  // Each attempt allows one second for WM_STATE to appear. Unmapping first makes XMapWindow a
  // fresh request, since mapping a mapped window does nothing. The deadline is tested between
  // attempts, so the wait can last about 21 seconds.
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

// `done` is tested before the clock, so even a zero or negative timeout gets one try, and a
// condition met during the last sleep still counts. The call can overrun by one `step` plus the
// time `done` takes.
bool waitUntil(const std::function<bool()>& done, milliseconds timeout, milliseconds step) {
  auto deadline = Clock::now() + timeout;
  for (;;) {
    if (done()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(step);
  }
}

Process::Process(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                 const Streams& streams) {
  if (argv.empty()) throw std::invalid_argument("Process: no program");
  // Everything the child needs is prepared before fork: after it, only
  // async-signal-safe calls.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> envStrings;
  // Inherited entries are kept unless `env` sets the same name: with DISPLAY=:7 in `env`, an
  // inherited DISPLAY=:0 is dropped, so the child sees one entry.
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& extra : env) replaced |= extra.substr(0, extra.find('=')) == name;
    if (!replaced) envStrings.push_back(entry);
  }
  envStrings.insert(envStrings.end(), env.begin(), env.end());
  std::vector<char*> envp;
  // Pointers are taken after the last insertion, because growing envStrings moves its strings and
  // would leave them dangling.
  for (auto& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);
  int out = open(streams.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  int err = open(streams.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (out < 0 || err < 0 || in < 0) throw std::runtime_error("Process: cannot open its streams");
  pid_t parent = getpid();

  pid_ = fork();
  if (pid_ == 0) {
    // Has the kernel kill the child when its parent dies. If the parent died before this call, no
    // signal would come; the changed getppid() reveals that case.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    setpgid(0, 0);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // Clears close-on-exec in the child's copy alone, so the new program inherits this descriptor.
    if (streams.keepFd >= 0) fcntl(streams.keepFd, F_SETFD, 0);
    execvpe(args[0], args.data(), envp.data());
    // A program that cannot be executed does not make the constructor throw; it shows up later as
    // exit status 127.
    _exit(127);
  }
  close(out);
  close(err);
  close(in);
  if (pid_ < 0) throw std::runtime_error("Process: fork failed");
}

Process::~Process() {
  if (running()) {
    ::kill(pid_, SIGKILL);
    wait(milliseconds(5000));
  }
}

// Asks without blocking and reaps the child once it has ended. waitpid delivers the status a
// single time, so status_ keeps it for later calls.
bool Process::running() {
  if (status_) return false;
  int status = 0;
  pid_t r = waitpid(pid_, &status, WNOHANG);
  if (r == pid_) status_ = status;
  return !status_;
}

std::optional<int> Process::wait(milliseconds timeout) {
  waitUntil([&] { return !running(); }, timeout, milliseconds(2));
  return status_;
}

void Process::signal(int signal) {
  // Once the child is reaped, its process id may belong to another process, which must not be
  // signalled.
  if (running()) ::kill(pid_, signal);
}

// VmHWM is the peak resident set. An exited process has no such line even before it is reaped, so
// read it while the process runs; otherwise the result is -1.
long peakRssKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    long kib = 0;
    if (std::sscanf(line.c_str(), "VmHWM: %ld kB", &kib) == 1) return kib;
  }
  return -1;
}

// Takes a raw status from waitpid, not an exit code: 256 becomes "exit 1" and 9 becomes "signal
// 9".
std::string describeStatus(int status) {
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "desktop-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("TempDir: mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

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
  // With this copy closed, read returns 0 if the server dies early, and the loop below ends
  // without waiting out its deadline.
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
        // By EWMH the root names a check window that in turn names itself. Testing both tells a
        // live window manager from a leftover property.
        auto w = longsProperty(display_, root, check, XA_WINDOW);
        if (w.empty()) return false;
        auto self = longsProperty(display_, w[0], check, XA_WINDOW);
        return !self.empty() && self[0] == w[0];
      },
      milliseconds(20000), milliseconds(10));
  if (!ready || !waitUntilManaging(display_)) {
    // The destructor does not run when the constructor throws, so the connection is closed here;
    // the unique_ptr members clean up by themselves.
    XCloseDisplay(display_);
    throw std::runtime_error("Desktop: openbox did not start");
  }
}

Desktop::~Desktop() {
  // The connection is closed before the server stops, because Xlib by default ends the whole
  // process when it loses its server.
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

std::string toString(const Rect& r) {
  return std::to_string(r.width) + "x" + std::to_string(r.height) + "+" + std::to_string(r.x) +
         "+" + std::to_string(r.y);
}

// Pixels are packed as 0xRRGGBB, row by row, so 0xff8000 gives (255, 128, 0). The coordinates are
// not checked and must lie inside the image.
Rgb Image::at(int x, int y) const {
  std::uint32_t p =
      pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  return Rgb{static_cast<int>((p >> 16) & 0xff), static_cast<int>((p >> 8) & 0xff),
             static_cast<int>(p & 0xff)};
}

std::string windowTitle(Display* display, Window window) {
  std::string title =
      textProperty(display, window, atom(display, "_NET_WM_NAME"), atom(display, "UTF8_STRING"));
  if (title.empty()) title = textProperty(display, window, XA_WM_NAME, XA_STRING);
  return title;
}

std::optional<Window> findWindow(Display* display, const std::string& title) {
  for (Window w : clientWindows(display)) {
    if (windowTitle(display, w) == title) return w;
  }
  return std::nullopt;
}

std::vector<std::string> windowTitles(Display* display) {
  std::vector<std::string> titles;
  for (Window w : clientWindows(display)) titles.push_back(windowTitle(display, w));
  return titles;
}

std::optional<Rect> clientRect(Display* display, Window window) {
  std::optional<Rect> rect;
  withoutXErrors(display, [&] {
    XWindowAttributes a{};
    Window child = 0;
    int x = 0, y = 0;
    if (XGetWindowAttributes(display, window, &a) != 0 &&
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child)) {
      rect = Rect{x, y, a.width, a.height};
    }
  });
  return rect;
}

// Climbs to the ancestor directly under the root: the window manager's frame, or the window itself
// when it was not reparented. For the root the parent is 0, so the next query fails and the result
// is empty.
std::optional<Rect> frameRect(Display* display, Window window) {
  Window root = DefaultRootWindow(display);
  Window top = window;
  for (;;) {
    auto tree = queryTree(display, top);
    if (!tree) return std::nullopt;
    if (tree->parent == root) break;
    top = tree->parent;
  }
  std::optional<Rect> rect;
  withoutXErrors(display, [&] {
    XWindowAttributes a{};
    if (XGetWindowAttributes(display, top, &a) != 0) {
      // X leaves the border out of width and height: a window 500 wide with a border of 1 takes up
      // 502.
      rect = Rect{a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width};
    }
  });
  return rect;
}

bool isFullScreen(Display* display, Window window) {
  Atom full = atom(display, "_NET_WM_STATE_FULLSCREEN");
  for (auto a : longsProperty(display, window, atom(display, "_NET_WM_STATE"), XA_ATOM)) {
    if (a == full) return true;
  }
  return false;
}

std::optional<Image> grab(Display* display, Window window) {
  auto rect = clientRect(display, window);
  if (!rect || rect->width <= 0 || rect->height <= 0) return std::nullopt;
  XImage* x = nullptr;
  withoutXErrors(display, [&] {
    // If the window shrinks or vanishes after clientRect, this fails, `x` stays null and the
    // caller gets no image.
    x = XGetImage(display, window, 0, 0, static_cast<unsigned>(rect->width),
                  static_cast<unsigned>(rect->height), AllPlanes, ZPixmap);
  });
  if (x == nullptr) return std::nullopt;
  Image image;
  image.width = x->width;
  image.height = x->height;
  image.pixels.resize(static_cast<size_t>(x->width) * static_cast<size_t>(x->height));
  // Scales a channel of any width to 0..255. For the 6-bit mask 0x7e0, shift is 5 and max 63, so
  // 32 becomes 32 * 255 / 63 = 129. A zero mask is answered first, as the search for its lowest
  // set bit would not end.
  auto channel = [](unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0ul;
    int shift = 0;
    while (((mask >> shift) & 1ul) == 0) ++shift;
    unsigned long value = (pixel & mask) >> shift;
    unsigned long max = mask >> shift;
    return value * 255ul / max;
  };
  for (int y = 0; y < x->height; ++y) {
    for (int col = 0; col < x->width; ++col) {
      unsigned long p = XGetPixel(x, col, y);
      image.pixels[static_cast<size_t>(y) * static_cast<size_t>(x->width) +
                   static_cast<size_t>(col)] =
          static_cast<std::uint32_t>((channel(p, x->red_mask) << 16) |
                                     (channel(p, x->green_mask) << 8) | channel(p, x->blue_mask));
    }
  }
  XDestroyImage(x);
  return image;
}

bool sendKey(Display* display, unsigned long key, bool press) {
  KeyCode code = XKeysymToKeycode(display, key);
  if (code == 0) return false;
  XTestFakeKeyEvent(display, code, press ? True : False, CurrentTime);
  XFlush(display);
  return true;
}

bool tapKey(Display* display, unsigned long key, std::initializer_list<unsigned long> modifiers) {
  // Checks the keycodes before sending anything, so that a missing one cannot leave a modifier
  // held down.
  for (auto m : modifiers) {
    if (XKeysymToKeycode(display, m) == 0) return false;
  }
  if (XKeysymToKeycode(display, key) == 0) return false;
  for (auto m : modifiers) sendKey(display, m, true);
  sendKey(display, key, true);
  sendKey(display, key, false);
  for (auto m : modifiers) sendKey(display, m, false);
  XSync(display, False);
  return true;
}

void moveResize(Display* display, Window window, const Rect& frame) {
  // North-west gravity, all four values given, sent as a pager would.
  long flags = NorthWestGravity | (0xFL << 8) | (2L << 12);
  // The flags come to 0x2f01: gravity 1 in the low byte, bits 8 to 11 marking x, y, width and
  // height as present, and 2 from bit 12 on, for a pager.
  sendRootMessage(display, window, "_NET_MOVERESIZE_WINDOW",
                  {flags, frame.x, frame.y, frame.width, frame.height});
}

void closeWindow(Display* display, Window window) {
  sendRootMessage(display, window, "_NET_CLOSE_WINDOW", {CurrentTime, 2});
}

FrameCounter::FrameCounter(Display* display, Window window) : display_(display) {
  int errorBase = 0;
  if (!XDamageQueryExtension(display, &eventBase_, &errorBase)) {
    throw std::runtime_error("FrameCounter: the X server has no Damage extension");
  }
  // At the raw level, drawing over an already damaged area is reported again, so nothing has to be
  // subtracted between frames.
  damage_ = XDamageCreate(display, window, XDamageReportRawRectangles);
  XSync(display, False);
}

FrameCounter::~FrameCounter() {
  withoutXErrors(display_, [&] { XDamageDestroy(display_, damage_); });
}

// Takes all waiting events off the connection and drops those of other kinds or counters, so two
// counters on one display would lose each other's events.
void FrameCounter::drain() {
  XSync(display_, False);
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    if (event.type == eventBase_ + XDamageNotify) {
      const auto& d = reinterpret_cast<const XDamageNotifyEvent&>(event);
      if (d.damage != damage_) continue;
      if (d.area.width >= d.geometry.width && d.area.height >= d.geometry.height) ++whole_;
      // `more` says that further rectangles of the same report follow, so a report of three
      // rectangles adds 1 to count_.
      if (!d.more) ++count_;
    }
  }
}

long FrameCounter::count() {
  drain();
  return count_;
}

long FrameCounter::wholeFrames() {
  drain();
  return whole_;
}

// Returns 0 on a timeout or when the child ends without a window. It takes the first client window
// found, whoever owns it, so the desktop should hold no other.
Window waitForWindow(Display* display, Process& child, milliseconds timeout) {
  Window window = 0;
  waitUntil(
      [&] {
        auto windows = clientWindows(display);
        if (!windows.empty()) window = windows.front();
        return window != 0 || !child.running();
      },
      timeout, milliseconds(1));
  return window;
}

bool waitForFullScreenFrame(Display* display, Window window, FrameCounter& frames, int width,
                            int height, milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  // Both waits share one deadline; once it has passed this is zero or negative, and waitUntil
  // still tests once.
  auto left = [&] { return std::chrono::duration_cast<milliseconds>(deadline - Clock::now()); };
  Rect full{0, 0, width, height};
  if (!waitUntil(
          [&] { return isFullScreen(display, window) && clientRect(display, window) == full; },
          left(), milliseconds(1))) {
    return false;
  }
  // Whole frames before this were drawn at the old size.
  long before = frames.wholeFrames();
  return waitUntil([&] { return frames.wholeFrames() > before; }, left(), milliseconds(1));
}

bool writePng(const std::string& path, const Image& image) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  bool ok = false;
  // libpng reports an error by jumping back here with a nonzero value, which skips the block and
  // leaves `ok` false.
  if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
                 static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<size_t>(image.width) * 3);
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        Rgb c = image.at(x, y);
        row[static_cast<size_t>(x) * 3] = static_cast<png_byte>(c.r);
        row[static_cast<size_t>(x) * 3 + 1] = static_cast<png_byte>(c.g);
        row[static_cast<size_t>(x) * 3 + 2] = static_cast<png_byte>(c.b);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
  // fclose comes first so that the file is closed either way; its result counts because it flushes
  // buffered data. A failure can leave a partial file behind.
  return std::fclose(file) == 0 && ok;
}

}  // namespace desktop
