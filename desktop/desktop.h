// A virtual desktop for driving a GLUT program as a person would: its own
// X server (Xvfb) with an optional EWMH window manager (openbox), child
// processes that cannot outlive their parent, and what a person can see of
// a window (title, geometry, full-screen state, pixels) or do to it (keys,
// moves, resizes, closing).
#ifndef SHAPES_DESKTOP_DESKTOP_H
#define SHAPES_DESKTOP_DESKTOP_H

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace desktop {

using std::chrono::milliseconds;

// Polls `done` every `step` until it holds or `timeout` has passed; returns
// whether it held. `done` is always tried at least once.
bool waitUntil(const std::function<bool()>& done, milliseconds timeout,
               milliseconds step = milliseconds(5));

// How a child's standard streams are wired.
struct Streams {
  std::string out = "/dev/null";  // file that receives standard output
  std::string err = "/dev/null";  // file that receives standard error
  int keepFd = -1;                // one descriptor of ours the child inherits
};

// A child process. It is killed (SIGKILL) when it dies with its parent or
// when this object goes while it still runs, so no test leaves one behind.
class Process {
 public:
  Process(const std::vector<std::string>& argv, const std::vector<std::string>& env,
          const Streams& streams = {});
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t pid() const { return pid_; }
  // Whether it still runs; reaps it if it has ended.
  bool running();
  // The wait status once it has ended within `timeout`, as waitpid gives it.
  std::optional<int> wait(milliseconds timeout);
  // Sends `signal`, if it still runs.
  void signal(int signal);

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// Peak resident memory (VmHWM) of a running process, in KiB; -1 if unknown.
long peakRssKiB(pid_t pid);

// "exit 0", "signal 9", ... for messages.
std::string describeStatus(int status);

// Reads a whole file; empty when there is none.
std::string readFile(const std::string& path);

// A fresh directory under the system's temporary directory, removed with
// everything in it when this goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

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

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Rect& o) const {
    return x == o.x && y == o.y && width == o.width && height == o.height;
  }
  bool operator!=(const Rect& o) const { return !(*this == o); }
};
std::string toString(const Rect& r);

struct Rgb {
  int r = 0;
  int g = 0;
  int b = 0;
};

// A window's pixels as the X server holds them.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB, row by row from the top
  Rgb at(int x, int y) const;
};

// The top-level client windows, in stacking order from the bottom.
std::vector<Window> clientWindows(Display* display);
// The top-level client window whose title is `title`, if there is one.
std::optional<Window> findWindow(Display* display, const std::string& title);
// Every title of a top-level client window, for messages.
std::vector<std::string> windowTitles(Display* display);
std::string windowTitle(Display* display, Window window);

// The client area in root coordinates.
std::optional<Rect> clientRect(Display* display, Window window);
// The window manager's frame around it (the client itself without one).
std::optional<Rect> frameRect(Display* display, Window window);
bool isFullScreen(Display* display, Window window);
// Empty when the window cannot be read (gone, or not mapped).
std::optional<Image> grab(Display* display, Window window);

// Presses and releases `key` through XTest, holding `modifiers` meanwhile.
// Returns false when the keyboard map has no key for one of them.
bool tapKey(Display* display, unsigned long key,
            std::initializer_list<unsigned long> modifiers = {});
// Presses or releases one key through XTest.
bool sendKey(Display* display, unsigned long key, bool press);

// Asks the window manager to move and resize the frame (_NET_MOVERESIZE_WINDOW).
void moveResize(Display* display, Window window, const Rect& frame);
// Asks the window manager to close the window (_NET_CLOSE_WINDOW).
void closeWindow(Display* display, Window window);

// Counts what reaches a window's pixels (X Damage): one count per change
// the server reports, which for a GL window is one per presented frame.
class FrameCounter {
 public:
  FrameCounter(Display* display, Window window);
  ~FrameCounter();
  FrameCounter(const FrameCounter&) = delete;
  FrameCounter& operator=(const FrameCounter&) = delete;
  // Frames seen so far.
  long count();
  // Of those, the frames that repainted the whole window.
  long wholeFrames();

 private:
  void drain();
  Display* display_;
  unsigned long damage_ = 0;
  int eventBase_ = 0;
  long count_ = 0;
  long whole_ = 0;
};

// The first client window to appear while `child` runs; 0 if it ends first
// or none comes within `timeout`.
Window waitForWindow(Display* display, Process& child, milliseconds timeout);

// Waits until `window` is full screen on a `width` by `height` screen and
// then until a frame repaints it whole; false if that does not happen
// within `timeout`. `frames` must watch `window`.
bool waitForFullScreenFrame(Display* display, Window window, FrameCounter& frames, int width,
                            int height, milliseconds timeout);

// Writes an image as an 8-bit RGB PNG; false on failure.
bool writePng(const std::string& path, const Image& image);

}  // namespace desktop

#endif
