// Runs the demo on a virtual desktop under one window manager, does what a
// person does (Down, a move and resize by the window manager, Down, Up,
// Down, closing through the window manager) and prints what was seen
// after each step as one row of a Markdown table.
//
//   shapes-desktop-survey MANAGER PROGRAM [ARGUMENT...]
//   shapes-desktop-survey --header
//   shapes-desktop-survey --list
//
// Each cell is the window once it has settled: "full WxH" when the manager
// has it full screen and the client covers the screen, else the client's
// size and the visible frame's corner (the client's less
// _NET_FRAME_EXTENTS), with the X frame window's corner when that is
// elsewhere. The last cell is how the program ended.
//
// The program's window is the one with the title the tests expect,
// SHAPES_EXPECTED_TITLE (scripts/desktops sets it as ctest does): a
// desktop's own windows (a taskbar, an icon manager) are client windows too.
#include <X11/keysym.h>
#include <sys/wait.h>

#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "harness/harness.h"

using harness::milliseconds;
using harness::Rect;

namespace {

const int WIDTH = 1024;
const int HEIGHT = 768;
const Rect MOVED{300, 200, 420, 333};

int fail(const std::string& why) {
  std::fprintf(stderr, "shapes-desktop-survey: %s\n", why.c_str());
  return 1;
}

std::string corner(const Rect& r) {
  return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ")";
}

// The window as a person sees it.
std::string look(Display* d, Window w, int width, int height) {
  auto client = harness::clientRect(d, w);
  auto visible = harness::visibleFrame(d, w);
  auto frame = harness::frameRect(d, w);
  if (!client || !visible || !frame) return "gone";
  bool marked = harness::isFullScreen(d, w);
  if (marked && *client == Rect{0, 0, width, height}) return "full " + harness::toString(*client);
  std::string text = std::to_string(client->width) + "x" + std::to_string(client->height) + " at " +
                     corner(*visible);
  if (frame->x != visible->x || frame->y != visible->y) text += ", X frame " + corner(*frame);
  if (marked) text += ", marked full screen";
  return text;
}

// What a person does in turn, with the heading of the column that shows
// the window after it: a key, or (no key) the window manager moving and
// resizing the window to MOVED.
struct Step {
  std::string heading;
  std::optional<KeySym> key;
};
std::vector<Step> steps() {
  const std::string moved = "moved to " + std::to_string(MOVED.width) + "x" +
                            std::to_string(MOVED.height) + " at " + corner(MOVED);
  return {{"Down", XK_Down},
          {moved, std::nullopt},
          {"Down", XK_Down},
          {"Up", XK_Up},
          {"Down", XK_Down}};
}

// The look once it has held for a while, or the last one seen.
std::string settled(const harness::VirtualDesktop& screen, Window w) {
  std::string last;
  Display* d = screen.display();
  harness::waitUntilSteady(
      harness::unchanged([&] { return last = look(d, w, screen.width(), screen.height()); }),
      milliseconds(1500), milliseconds(10000), milliseconds(20));
  return last;
}

int run(const std::string& manager, const std::vector<std::string>& program) {
  const std::string title = harness::expectedTitle();
  harness::VirtualDesktop screen(WIDTH, HEIGHT, manager);
  bool pointerFocus = harness::windowManager(manager).pointerFocus;
  Display* d = screen.display();
  harness::TempDir files;
  harness::Process child(program, screen.environment(), {files.file("out"), files.file("err")});
  auto found = harness::waitForWindow(
      d, title, [&] { return child.running(); }, milliseconds(20000));
  if (!found) return fail("the program opened no window titled \"" + title + "\"");
  Window window = *found;

  std::vector<std::string> cells{manager, settled(screen, window)};
  for (const Step& step : steps()) {
    if (step.key) {
      if (pointerFocus) harness::pointAt(d, window);
      harness::tapKey(d, *step.key);
    } else {
      harness::moveResize(d, window, MOVED);
    }
    cells.push_back(settled(screen, window));
  }
  screen.closeWindow(window);
  auto status = child.wait(milliseconds(3000));
  std::string ending = status ? harness::describeStatus(*status) : "ignored";
  if (!status) {
    if (pointerFocus) harness::pointAt(d, window);
    harness::tapKey(d, XK_Escape);
    status = child.wait(milliseconds(10000));
    ending += status ? "; Escape: " + harness::describeStatus(*status) : "; Escape ignored";
  }
  if (!harness::readFile(files.file("out")).empty() ||
      !harness::readFile(files.file("err")).empty())
    ending +=
        "; printed: " + harness::readFile(files.file("out")) + harness::readFile(files.file("err"));
  cells.push_back(ending);
  std::string row = "|";
  for (const auto& c : cells) row += " " + c + " |";
  std::printf("%s\n", row.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && args[0] == "--header") {
    std::string heading = "| desktop | start |";
    std::string rule = "|---|---|";
    for (const Step& step : steps()) {
      heading += " " + step.heading + " |";
      rule += "---|";
    }
    std::printf("%s closed through the manager |\n%s---|\n", heading.c_str(), rule.c_str());
    return 0;
  }
  if (args.size() == 1 && args[0] == "--list") {
    for (const auto& m : harness::windowManagers()) std::printf("%s\n", m.name.c_str());
    return 0;
  }
  if (args.size() < 2) return fail("usage: shapes-desktop-survey MANAGER PROGRAM [ARGUMENT...]");
  try {
    return run(args[0], std::vector<std::string>(args.begin() + 1, args.end()));
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}
