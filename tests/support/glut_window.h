// A GLUT window inside the test process, on a virtual desktop of its own:
// the program's own window, or a bare one, so that the callbacks run
// against a real window and a real OpenGL context.
#ifndef SHAPES_TESTS_SUPPORT_GLUT_WINDOW_H
#define SHAPES_TESTS_SUPPORT_GLUT_WINDOW_H

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "harness/harness.h"

class GlutWindowTest : public ::testing::Test {
 protected:
  // Which window a test opens.
  enum class Kind {
    PROGRAM,  // the program's own, under openbox, waited for until it is full screen
    BARE,     // a window of the program's title with none of its callbacks and a fresh
              // context, on a desktop with no window manager
  };
  // Starts the desktop and GLUT on it, and opens the window.
  void open(int screenWidth, int screenHeight, Kind kind);
  void TearDown() override;

  // Runs GLUT's event processing until `done` holds or `timeout` passes.
  bool pumpUntil(const std::function<bool()>& done,
                 harness::milliseconds timeout = harness::milliseconds(10000));
  // Runs GLUT's event processing for `span`, requiring `still` throughout;
  // returns false as soon as it fails.
  bool pumpWhile(const std::function<bool()>& still, harness::milliseconds span);

  // Asks GLUT for a window size and waits until GLUT has it.
  void resizeTo(int width, int height);

  // What the desktop shows of the window.
  harness::Rect client() const;
  harness::Rect frame() const;
  bool fullScreen() const;
  bool isScreenSized() const;

  std::unique_ptr<harness::VirtualDesktop> screen;
  Window window = 0;
  int glutWindow = 0;
};

#endif
