/*
 * Opens a GLUT window inside the test process on a private virtual desktop and drives it by hand:
 * no main loop runs, so each wait calls glutMainLoopEvent between its checks. open comes first and
 * records the window twice, as the X id that the desktop queries use and as GLUT's own number.
 * TearDown then takes GLUT down before the desktop.
 */
#include "support/glut_window.h"

#include <GL/freeglut.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/app.h"
#include "harness/scene.h"
#include "render/render.h"

namespace {

// A callback that calls exit(0) would end the test process with a passing
// status; while a window test runs, such an exit is a failure instead.
bool windowTestRunning = false;

// _Exit ends the process at once with status 1, whatever status the original exit carried. The
// message still appears, as stderr is unbuffered.
void failIfExitingDuringATest() {
  if (windowTestRunning) {
    std::fputs("\nFAILED: the process exited in the middle of a window test\n", stderr);
    std::_Exit(1);
  }
}

// GLUT wants a display callback for every window; the render tests draw
// their frames themselves.
void drawNothing() {}

}  // namespace

void GlutWindowTest::open(int screenWidth, int screenHeight, Kind kind) {
  // A static initializer runs once per process, so the handler is registered once however many
  // tests open a window.
  static const bool guarded = std::atexit(failIfExitingDuringATest) == 0;
  ASSERT_TRUE(guarded);
  windowTestRunning = true;
  const bool program = kind == Kind::PROGRAM;
  screen = std::make_unique<harness::VirtualDesktop>(screenWidth, screenHeight,
                                                     program ? "openbox" : "none");
  // Static, so the strings that argv points into outlive this call; argv itself is local.
  static std::vector<std::string> args;
  args = {"glut-window-test", "-display", screen->displayName()};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  // The closing null is not counted in argc, which is 3 here for four entries.
  argv.push_back(nullptr);
  int argc = static_cast<int>(args.size());
  glutInit(&argc, argv.data());
  // Return from the loop instead of exiting when the window goes.
  glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
  // Wholly on screen, where the X server can read it back.
  glutInitWindowPosition(0, 0);
  const std::string title = harness::expectedTitle();
  if (program) {
    openWindow(args[0].c_str());
    glutWindow = glutGetWindow();
  } else {
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB);
    glutWindow = glutCreateWindow(title.c_str());
    glutDisplayFunc(drawNothing);
  }

  Display* d = screen->display();
  // The callback handles GLUT's events so that the window can come up, and returns true because
  // there is no separate program that could end.
  auto found = harness::waitForWindow(
      d, title,
      [] {
        glutMainLoopEvent();
        return true;
      },
      harness::milliseconds(10000), harness::milliseconds(2));
  ASSERT_TRUE(found) << "the window never appeared";
  window = *found;
  if (program) {
    // The full screen mark and the new size can arrive at different moments, so both must hold in
    // the same check.
    ASSERT_TRUE(pumpUntil([&] { return fullScreen() && isScreenSized(); }))
        << "not full screen: " << harness::toString(client());
  }
}

// The flag is cleared first, so a later normal exit is not reported as a failure. GLUT closes its
// window and connection while the X server still runs, hence the desktop goes last.
void GlutWindowTest::TearDown() {
  windowTestRunning = false;
  if (glutWindow != 0) {
    glutDestroyWindow(glutWindow);
    glutExit();
  }
  screen.reset();
}

bool GlutWindowTest::pumpUntil(const std::function<bool()>& done, harness::milliseconds timeout) {
  return harness::waitUntil(
      [&] {
        glutMainLoopEvent();
        return done();
      },
      timeout, harness::milliseconds(2));
}

// Waits for `still` to fail, so using up the whole span is the good outcome and leaves held true.
bool GlutWindowTest::pumpWhile(const std::function<bool()>& still, harness::milliseconds span) {
  bool held = true;
  harness::waitUntil(
      [&] {
        glutMainLoopEvent();
        held = still();
        return !held;
      },
      span, harness::milliseconds(2));
  return held;
}

void GlutWindowTest::resizeTo(int width, int height) {
  glutReshapeWindow(width, height);
  // GLUT's own record and the X server's answer are both required, since one may lag behind the
  // other.
  ASSERT_TRUE(pumpUntil([&] {
    return glutGet(GLUT_WINDOW_WIDTH) == width && glutGet(GLUT_WINDOW_HEIGHT) == height &&
           client().width == width && client().height == height;
  })) << "GLUT did not reach "
      << width << "x" << height;
}

harness::Rect GlutWindowTest::client() const {
  return harness::clientRect(screen->display(), window).value_or(harness::Rect{});
}

harness::Rect GlutWindowTest::frame() const {
  return harness::frameRect(screen->display(), window).value_or(harness::Rect{});
}

bool GlutWindowTest::fullScreen() const { return harness::isFullScreen(screen->display(), window); }

bool GlutWindowTest::isScreenSized() const {
  return client() == harness::Rect{0, 0, screen->width(), screen->height()};
}
