// The core end-to-end cases under each desktop people run: every window
// manager of the harness, the Wayland compositors through Xwayland, and
// none. Each desktop's row says what every step ends in there: as the
// program asked, or the desktop's own convention or GLUT's fallback,
// named, so that a change either way fails.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "desktop/desktop.h"
#include "support/core.h"
#include "support/demo.h"
#include "support/modes.h"

namespace {

using Look = modes::Look;

// freeglut's full screen needs an EWMH window manager; without one it
// sizes the window to the screen itself, and Down from there restores the
// size from before.
const char* const FALLBACK = "freeglut's fallback without an EWMH window manager";

Look at(int x, int y, int width, int height, const std::string& why) {
  return {Look::AT, {x, y, width, height}, why};
}
Look screenSizedAt(int x, int y, const std::string& why) {
  return {Look::SCREEN_SIZED, {x, y, 0, 0}, why};
}
Look restoredAt(int x, int y, const std::string& why) {
  return {Look::RESTORED, {x, y, 0, 0}, why};
}
Look kind(Look::Kind k, const std::string& why) { return {k, {}, why}; }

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
          on("weston", weston)};
}

INSTANTIATE_TEST_SUITE_P(Desktops, CoreTest, ::testing::ValuesIn(coreCases(desktops())),
                         coreCaseName);

// The table above covers every desktop the harness can start.
TEST(DesktopsTest, EveryWindowManagerHasARow) {
  std::vector<std::string> rows, managers;
  for (const auto& p : desktops()) rows.push_back(p.desktop);
  for (const auto& m : desktop::windowManagers()) managers.push_back(m.name);
  EXPECT_EQ(managers, rows);
}

}  // namespace
