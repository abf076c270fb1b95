// The core end-to-end cases under each desktop people run: every window
// manager of the harness, the Wayland compositors through Xwayland, and
// none. Each desktop's row says what every step ends in there: as the
// program asked, or the desktop's own convention or GLUT's fallback,
// named, so that a change either way fails.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "harness/harness.h"
#include "support/core.h"
#include "support/demo.h"
#include "support/identity.h"
#include "support/modes.h"
#include "support/owner.h"
#include "support/processes.h"

namespace {

using harness::milliseconds;
using Look = modes::Look;

// freeglut's full screen needs an EWMH window manager; without one it
// sizes the window to the screen itself, and Down from there restores the
// size from before.
const char* const FALLBACK = "freeglut's fallback without an EWMH window manager";

// A departure of kind `k`, for `why`, at `at` where the kind has a place.
Look kind(Look::Kind k, const std::string& why, const harness::Rect& at = {}) {
  Look look;
  look.kind = k;
  look.why = why;
  look.at = at;
  return look;
}
Look at(int x, int y, int width, int height, const std::string& why) {
  return kind(Look::AT, why, {x, y, width, height});
}
Look screenSizedAt(int x, int y, const std::string& why) {
  return kind(Look::SCREEN_SIZED, why, {x, y, 0, 0});
}
Look restoredAt(int x, int y, const std::string& why) {
  return kind(Look::RESTORED, why, {x, y, 0, 0});
}

Platform on(const std::string& desktop, Expectations expect = {}) {
  Platform p = builtProgram();
  p.name = desktop;
  for (char& ch : p.name) {
    if (ch == '-') ch = '_';
  }
  p.desktop = desktop;
  p.expect = std::move(expect);
  return p;
}

// sway's departures, Debian 12's sway 1.7 and Debian 13's 1.10 alike.
Expectations swayTiles() {
  const char* const tiles = "sway tiles, as i3: a tiled window keeps its tile";
  Expectations sway;
  sway.downFromFull = kind(Look::TILE, tiles);
  sway.downFromWindow = kind(Look::TILE, tiles);
  sway.moved = kind(Look::UNCHANGED, tiles);
  return sway;
}

// Every desktop, and where it departs from what the program asks.
std::vector<Platform> desktops() {
  Expectations awesome;
  awesome.moved = kind(Look::UNCHANGED, "awesome does not act on _NET_MOVERESIZE_WINDOW");

  Expectations icewm;
  icewm.exceptions = {{"WideAndTallKeepTheirProportions", 4,
                       at(25, 18, 500, 500,
                          "icewm keeps the frame clear of its taskbar, and freeglut sends "
                          "the position while the window is still 700 pixels tall")}};

  Expectations metacity;
  // Mostly; under load the position sometimes comes after the placing.
  metacity.downFromFull = at(25, 0, 500, 500,
                             "metacity places the window again as it leaves full screen, "
                             "the frame's top at the screen's");
  metacity.downFromFull.orAsked = true;
  metacity.unsteady =
      "metacity may show the window at the corner asked for and then place it again";

  const char* const tiled = "i3 tiles: a tiled window keeps its tile, whatever it asks for";
  Expectations i3;
  i3.downFromFull = kind(Look::TILE, tiled);
  i3.downFromWindow = kind(Look::TILE, tiled);
  i3.moved = kind(Look::UNCHANGED, tiled);

  // twm has no EWMH, and puts its frame's 2-pixel border outside the
  // corner asked for.
  const std::string twmFrame = "twm puts its frame's border around the corner asked for";
  Expectations twm;
  twm.start = screenSizedAt(-2, -21, FALLBACK);
  twm.downFromFull = restoredAt(23, 23, std::string(FALLBACK) + "; " + twmFrame);
  twm.downFromWindow = at(23, 23, 500, 500, twmFrame);
  twm.up = screenSizedAt(-2, -21, FALLBACK);
  twm.upWhileFull = screenSizedAt(-2, -21, FALLBACK);
  twm.moved = kind(Look::UNCHANGED, "twm has no _NET_MOVERESIZE_WINDOW");
  twm.closeIgnored = "twm has no _NET_CLOSE_WINDOW";

  Expectations none;
  none.start = screenSizedAt(1, 1, FALLBACK);
  none.downFromFull = restoredAt(25, 25, FALLBACK);
  none.up = screenSizedAt(-25, -25, FALLBACK);
  none.upWhileFull = kind(Look::UNCHANGED, FALLBACK);
  none.moved = kind(Look::UNCHANGED, "no window manager carries the move out");
  none.closeIgnored = "no window manager closes it";

  const char* const westonPlaces = "Weston's X window manager places windows itself";
  Expectations weston;
  weston.downFromFull = kind(Look::PLACED, westonPlaces);
  weston.downFromWindow = kind(Look::PLACED, westonPlaces);
  weston.moved = kind(Look::UNCHANGED, "Weston does not act on _NET_MOVERESIZE_WINDOW");
  weston.closeIgnored = "Weston does not act on _NET_CLOSE_WINDOW";
  weston.unsteady = "Weston shows a full-screen window at (-33, -33) for a moment";

  const char* const kiosk = "cage shows its one window full screen on its one output";
  Expectations cage;
  cage.downFromFull = kind(Look::TILE, kiosk);
  cage.downFromWindow = kind(Look::TILE, kiosk);
  cage.moved = kind(Look::UNCHANGED, kiosk);
  cage.closeIgnored = "cage's X window manager does not act on _NET_CLOSE_WINDOW";

  return {on("openbox"),
          on("xfwm4"),
          on("fluxbox"),
          on("icewm", icewm),
          on("awesome", awesome),
          on("metacity", metacity),
          on("marco"),
          on("mutter"),
          on("kwin"),
          on("i3", i3),
          on("twm", twm),
          on("none", none),
          on("mutter-wayland"),
          on("weston", weston),
          on("kwin-wayland"),
          on("sway", swayTiles()),
          on("cage", cage)};
}

// Debian 13's Wayland compositors, whose cases run on a Debian 13 system
// (tests/shipped/CMakeLists.txt, the newcomer label), as scripts/lib.sh's
// DEBIAN13_DESKTOPS names them (SHAPES_DEBIAN13_DESKTOPS, in that order):
// labwc, which Debian 12 has not, and Debian 13's releases of those above,
// each with its departures where they are otherwise than there. A name
// that is not listed there must have no departures here.
std::vector<Platform> debian13Desktops() {
  // labwc centres a new window (300x300, GLUT's default size, before it
  // goes full screen) and gives a window leaving full screen its place
  // from before; freeglut's move to (25, 25) comes in the same pass, and
  // which is carried out last depends on timing (4 Downs in 64 were
  // placed). wlroots' X window manager, which labwc's is, offers neither
  // _NET_MOVERESIZE_WINDOW nor _NET_CLOSE_WINDOW.
  Expectations labwc;
  labwc.downFromFull = kind(Look::PLACED,
                            "labwc gives a window leaving full screen its place from before, "
                            "its centre, when that comes after the position asked for");
  labwc.downFromFull.orAsked = true;
  labwc.moved = kind(Look::UNCHANGED, "labwc does not act on _NET_MOVERESIZE_WINDOW");
  labwc.closeIgnored = "labwc does not act on _NET_CLOSE_WINDOW";

  // From a window, Down gives 500x500 at (25, 25), as mutter 43 does. From
  // full screen, where freeglut's resize comes before the frames client
  // has put the window's title back (nearly always), mutter gives the size
  // asked for to the frame; where after (20 ms between the full-screen
  // toggle and the resize are enough), to the client, under its title, as
  // asked. Until the title is back the window shows at the size asked for
  // without it.
  Expectations mutter48;
  mutter48.downFromFull = at(25, 25, 500, 461,
                             "mutter 48 gives the size asked for as the window leaves full "
                             "screen to its frame, its 39-pixel title inside it");
  mutter48.downFromFull.orAsked = true;
  mutter48.unsteady =
      "mutter 48 shows a window leaving full screen without its title until its frames client "
      "puts the title back";
  std::map<std::string, Expectations> departures{
      {"labwc", labwc}, {"mutter-wayland", mutter48}, {"sway", swayTiles()}};
  std::vector<Platform> rows;
  std::istringstream names(SHAPES_DEBIAN13_DESKTOPS);
  for (std::string name; names >> name;) {
    auto departure = departures.find(name);
    rows.push_back(departure == departures.end() ? on(name) : on(name, departure->second));
    if (departure != departures.end()) departures.erase(departure);
  }
  if (!departures.empty())
    throw std::logic_error("Debian 13's departures of " + departures.begin()->first +
                           ", which scripts/lib.sh's DEBIAN13_DESKTOPS does not list (\"" +
                           SHAPES_DEBIAN13_DESKTOPS + "\")");
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Desktops, CoreTest, ::testing::ValuesIn(coreCases(desktops())),
                         coreCaseName);
INSTANTIATE_TEST_SUITE_P(Debian13, CoreTest, ::testing::ValuesIn(coreCases(debian13Desktops())),
                         coreCaseName);

// The window's class, icon, process and machine under the managers that
// read them: openbox, and GNOME's and KDE's, which match the class to the
// desktop entry.
INSTANTIATE_TEST_SUITE_P(Desktops, IdentityTest,
                         ::testing::ValuesIn(identityCases({on("openbox"), on("mutter"),
                                                            on("kwin")})),
                         identityCaseName);

// --- A desktop where no X server has run yet ------------------------------

// Where no X server has run since /tmp was made, X's socket folder is not
// there, and a compositor's Xwayland, run as root, made it without others'
// write and then refused it, and so did every Xwayland after it: mutter's
// said "Directory \"/tmp/.X11-unix\" is not writable". Each Wayland
// desktop of the table starts in a mount namespace of its own, on an
// empty /tmp.
class FreshTmpTest : public ::testing::TestWithParam<Platform> {};

TEST_P(FreshTmpTest, StartsWhereNoXServerHasRun) {
  if (geteuid() != 0) GTEST_SKIP() << "a /tmp of its own takes root";
  ASSERT_EQ(0, unshare(CLONE_NEWNS)) << "unshare: " << std::strerror(errno);
  // So that the /tmp mounted below is this process's alone.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    if (errno == EINVAL) GTEST_SKIP() << "in a chroot, whose / is no mount of its own";
    FAIL() << "mount: " << std::strerror(errno);
  }
  ASSERT_EQ(0, mount("tmpfs", "/tmp", "tmpfs", 0, "mode=1777"))
      << "mount: " << std::strerror(errno);
  harness::VirtualDesktop screen(320, 240, GetParam().desktop);
  EXPECT_NE(nullptr, screen.display());
}

// The rows of `rows` whose compositor starts its own Xwayland.
std::vector<Platform> waylandDesktops(const std::vector<Platform>& rows) {
  std::vector<Platform> wayland;
  for (const auto& p : rows) {
    if (harness::windowManager(p.desktop).kind == harness::WindowManager::WAYLAND)
      wayland.push_back(p);
  }
  return wayland;
}

// Debian 12's: Debian 13's run in a chroot (the newcomer label).
INSTANTIATE_TEST_SUITE_P(Desktops, FreshTmpTest, ::testing::ValuesIn(waylandDesktops(desktops())),
                         [](const auto& info) { return info.param.name; });

// --- A window, not its manager's frame -----------------------------------

// A plain X window, titled, under each desktop whose manager takes windows
// in: once it shows (viewable, which in a frame is once the frame is), the
// look-up by its title gives that very window, not the frame round it.
// mutter 48's frames client (mutter-x11-frames) gives each frame its
// client's title, and the look-up once took such a frame for the
// program's window: after Down its tests saw the frame's 528x529 at
// (11, 13), not marked full screen, for the program.
class LookUpTest : public ::testing::TestWithParam<Platform> {};

TEST_P(LookUpTest, FindsAPlainWindowNotItsFrame) {
  harness::VirtualDesktop screen(640, 480, GetParam().desktop);
  Display* d = screen.display();
  const std::string title = "a plain window under " + GetParam().desktop;
  const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 300, 300, 0, 0, 0);
  XStoreName(d, w, title.c_str());
  XMapWindow(d, w);
  XSync(d, False);
  const Atom state = harness::atom(d, "WM_STATE");
  ASSERT_TRUE(harness::waitUntil(
      [&] {
        XWindowAttributes a{};
        return XGetWindowAttributes(d, w, &a) != 0 && a.map_state == IsViewable &&
               !harness::longsProperty(d, w, state, state).empty();
      },
      DEADLINE))
      << "never shown and taken in";
  std::optional<Window> found;
  EXPECT_FALSE(harness::waitUntil(
      [&] {
        found = harness::findWindow(d, title);
        return found != w;
      },
      milliseconds(1000)))
      << "found " << (found ? std::to_string(*found) : "none") << ", not the window " << w
      << " (frame " << harness::toString(harness::frameRect(d, w).value_or(harness::Rect{})) << ")";
}

// The rows of `rows` whose manager takes windows in: all but none.
std::vector<Platform> managed(const std::vector<Platform>& rows) {
  std::vector<Platform> taken;
  for (const auto& p : rows) {
    if (harness::windowManager(p.desktop).kind != harness::WindowManager::NONE) taken.push_back(p);
  }
  return taken;
}

INSTANTIATE_TEST_SUITE_P(Desktops, LookUpTest, ::testing::ValuesIn(managed(desktops())),
                         [](const auto& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(Debian13, LookUpTest, ::testing::ValuesIn(managed(debian13Desktops())),
                         [](const auto& info) { return info.param.name; });

// --- mutter 48's Down from full screen, without the program ---------------

// A plain X window that leaves full screen and is then resized as freeglut
// resizes on Down, each request once the one before has shown: a resize
// that reaches mutter 48 once its frames client has put the title back
// goes to the client, under its title, as asked. freeglut's resize, which
// comes with its full-screen toggle, nearly always comes before the title
// and goes to the frame (the row's departure), which is why either counts
// there.
class LateResizeTest : public ::testing::TestWithParam<Platform> {};

TEST_P(LateResizeTest, GoesToTheClientUnderItsTitle) {
  const int width = 1024, height = 768;
  harness::VirtualDesktop screen(width, height, GetParam().desktop);
  Display* d = screen.display();
  const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 300, 300, 0, 0, 0);
  XStoreName(d, w, "a plain window leaving full screen");
  XMapWindow(d, w);
  XSync(d, False);
  const long add = 1, remove = 0, application = 1;
  const long full = static_cast<long>(harness::atom(d, "_NET_WM_STATE_FULLSCREEN"));
  auto title = [&] {
    auto extents = harness::frameExtents(d, w);
    return extents ? extents->top : 0;
  };
  modes::Context fullScreen;
  fullScreen.screenWidth = width;
  fullScreen.screenHeight = height;
  auto looks = [&](const modes::Context& c) {
    auto now = modes::see(d, w);
    return now && modes::matches(*now, modes::Look{}, c);
  };
  ASSERT_TRUE(harness::waitUntil([&] { return title() > 0; }, DEADLINE)) << "never framed";
  const int framed = title();
  harness::sendRootMessage(d, w, "_NET_WM_STATE", {add, full, 0, application});
  ASSERT_TRUE(harness::waitUntil([&] { return looks(fullScreen); }, DEADLINE))
      << "never full screen: " << modes::toString(modes::see(d, w).value_or(modes::Seen{}));
  harness::sendRootMessage(d, w, "_NET_WM_STATE", {remove, full, 0, application});
  ASSERT_TRUE(harness::waitUntil([&] { return !harness::isFullScreen(d, w) && title() == framed; },
                                 DEADLINE))
      << "its title never came back";
  XMoveWindow(d, w, 25, 25);
  XResizeWindow(d, w, 500, 500);
  XFlush(d);
  modes::Context down = fullScreen;
  down.asked = harness::Rect{25, 25, 500, 500};
  EXPECT_TRUE(harness::waitUntilSteady([&] { return looks(down); }, milliseconds(1000), DEADLINE))
      << modes::toString(modes::see(d, w).value_or(modes::Seen{}));
}

// mutter 48, Debian 13's.
INSTANTIATE_TEST_SUITE_P(Debian13, LateResizeTest, ::testing::ValuesIn([] {
                           std::vector<Platform> rows;
                           for (const auto& p : debian13Desktops()) {
                             if (p.desktop == "mutter-wayland") rows.push_back(p);
                           }
                           return rows;
                         }()),
                         [](const auto& info) { return info.param.name; });

// The tables above cover every desktop the harness can start: Debian 12's
// each once, in the harness's order, then those Debian 13's alone has.
TEST(DesktopsTest, EveryWindowManagerHasARow) {
  std::vector<std::string> rows, managers;
  for (const auto& p : desktops()) rows.push_back(p.desktop);
  const std::set<std::string> debian12(rows.begin(), rows.end());
  for (const auto& p : debian13Desktops()) {
    if (debian12.count(p.desktop) == 0) rows.push_back(p.desktop);
  }
  for (const auto& m : harness::windowManagers()) managers.push_back(m.name);
  EXPECT_EQ(managers, rows);
}

// fluxbox opens no window of its own, which could stand over the
// program's and take its keys: Debian's style had fbsetbg say in a focused
// xmessage that the wallpaper could not be set (harness/window_managers.cpp).
TEST(DesktopsTest, FluxboxOpensNoWindowOfItsOwn) {
  harness::VirtualDesktop screen(1024, 768, "fluxbox");
  Display* d = screen.display();
  EXPECT_FALSE(
      harness::waitUntil([&] { return !harness::clientWindows(d).empty(); }, milliseconds(5000)))
      << "windows: " << ::testing::PrintToString(harness::windowTitles(d));
}

// --- Nothing of a desktop outlives the test that started it ---------------

// The processes whose environment holds `entry`.
std::vector<std::string> processesWith(const std::string& entry) {
  std::vector<std::string> found;
  for (const auto& r : running()) {
    if (carries(r, entry)) found.push_back(std::to_string(r.pid) + " " + r.name);
  }
  return found;
}

// A compositor's Xwayland and session bus are its children: they go with it.
TEST(DesktopsTest, EndsTheWindowManagersWholeSession) {
  std::string entry;
  {
    harness::VirtualDesktop screen(320, 240, "mutter-wayland");
    entry = "XDG_RUNTIME_DIR=" + screen.runtimeDir();
    EXPECT_LE(3u, processesWith(entry).size()) << "dbus-run-session, its bus, mutter, Xwayland";
  }
  EXPECT_TRUE(harness::waitUntil([&] { return processesWith(entry).empty(); }, milliseconds(5000)))
      << "still running: " << ::testing::PrintToString(processesWith(entry));
}

// Those of `all` that descend from `ancestor`, or whose environment holds `mark`.
std::vector<Running> treeOf(pid_t ancestor, const std::string& mark,
                            const std::vector<Running>& all) {
  const std::set<pid_t> tree = descendants({ancestor}, all);
  std::vector<Running> found;
  for (const auto& r : all) {
    if (r.pid != ancestor && !r.zombie && (tree.count(r.pid) > 0 || carries(r, mark)))
      found.push_back(r);
  }
  return found;
}

// Which of `before` still run, and what else carries `mark`.
std::vector<Running> survivors(const std::vector<Running>& before, const std::string& mark) {
  std::vector<Running> left;
  for (const auto& r : running()) {
    if (r.zombie) continue;
    bool known = false;
    for (const auto& b : before) known |= b.pid == r.pid && b.started == r.started;
    if (known || carries(r, mark)) left.push_back(r);
  }
  return left;
}

std::string names(const std::vector<Running>& processes) {
  std::string text;
  for (const auto& r : processes) text += " " + r.name + " (" + std::to_string(r.pid) + ")";
  return text;
}

struct TreeCase {
  std::string desktop;
  std::vector<std::string> members;  // what the desktop's tree must hold, by name
};
void PrintTo(const TreeCase& c, std::ostream* out) { *out << c.desktop; }

class TreeTest : public ::testing::TestWithParam<TreeCase> {};

// A test killed half-way, by a time-out say, leaves nothing it started:
// not the X server, the window manager, the session bus it runs in, a
// compositor's Xwayland, or the program. The test's tree is found twice:
// by ancestry while the test lives, and by a mark in the environment
// every process of it inherits.
TEST_P(TreeTest, NothingOfItOutlivesAKilledTest) {
  const std::string mark = "SHAPES_TREE_MARK=" + std::to_string(getpid());
  Owner owner = startOwner([&](const Ready& ready) {
    setenv("SHAPES_TREE_MARK", std::to_string(getppid()).c_str(), 1);
    harness::VirtualDesktop screen(320, 240, GetParam().desktop);
    harness::Process child({"sleep", "600"}, screen.environment());
    ready("up");
  });
  ASSERT_GT(owner.pid, 0);
  const std::vector<Running> tree = treeOf(owner.pid, mark, running());
  kill(owner.pid, SIGKILL);
  waitpid(owner.pid, nullptr, 0);
  ASSERT_EQ("up", owner.report) << "the desktop did not start";
  std::set<std::string> seen;
  for (const auto& r : tree) seen.insert(r.name);
  for (const auto& name : GetParam().members) EXPECT_EQ(1u, seen.count(name)) << names(tree);

  std::vector<Running> left;
  EXPECT_TRUE(harness::waitUntil(
      [&] {
        left = survivors(tree, mark);
        return left.empty();
      },
      milliseconds(5000)))
      << "still running:" << names(left);
  for (const auto& r : left) kill(r.pid, SIGKILL);
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, TreeTest,
    ::testing::Values(
        TreeCase{"mutter-wayland",
                 {"dbus-run-sessio", "dbus-daemon", "mutter", "Xwayland", "sleep"}},
        TreeCase{"kwin", {"Xvfb", "dbus-run-sessio", "dbus-daemon", "kwin_x11", "sleep"}},
        TreeCase{"kwin-wayland",
                 {"dbus-run-sessio", "dbus-daemon", "kwin_wayland", "Xwayland", "sleep"}},
        TreeCase{"sway", {"sway", "Xwayland", "sleep"}},
        TreeCase{"cage", {"cage", "Xwayland", "sleep"}}),
    [](const ::testing::TestParamInfo<TreeCase>& info) {
      std::string name = info.param.desktop;
      for (char& ch : name) {
        if (ch == '-') ch = '_';
      }
      return name;
    });

}  // namespace
