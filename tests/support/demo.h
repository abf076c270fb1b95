// The built program on a virtual desktop of its own, and what a person
// sees of it: its window's geometry and mode, its pixels, its output and
// how it ended.
#ifndef SHAPES_TESTS_SUPPORT_DEMO_H
#define SHAPES_TESTS_SUPPORT_DEMO_H

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "desktop/desktop.h"
#include "support/modes.h"

// The path of the built program, and of its build without sanitizers.
extern const char* const DEMO_PROGRAM;
extern const char* const DEMO_PROGRAM_UNSANITIZED;

// How long a test waits for what it expects to see.
inline constexpr desktop::milliseconds DEADLINE{15000};

// How the program under test is started: the command that comes before
// its own arguments, and what it adds to the environment.
struct Launch {
  std::vector<std::string> command;
  std::vector<std::string> env;
};

// Where the program runs: how it is started, and on which desktop.
struct Platform {
  std::string name;                 // names the test cases run on it
  Launch launch;                    // the program and how to start it
  std::string desktop = "openbox";  // the window manager; "none" for none
  // What the platform itself prints on standard error; the program adds nothing.
  std::string knownStderr;
  // Where GLUT's window position lies, when not at the window manager's frame.
  std::optional<modes::FrameInset> frameInset;
};

void PrintTo(const Platform& p, std::ostream* out);

// The built program, started as it is, on openbox.
Platform builtProgram();

class DemoTest : public ::testing::Test {
 protected:
  // Starts `platform`'s desktop and the program on it with `args`, and
  // waits up to `patience` for its window.
  void start(int width, int height, std::vector<std::string> args = {},
             desktop::milliseconds patience = DEADLINE);
  // Checks that the program printed nothing (beyond the platform's known line).
  void TearDown() override;

  std::string stdoutText() const;
  std::string stderrText() const;

  desktop::Rect client() const;
  desktop::Rect frame() const;
  bool isFull() const;
  // 500x500, the frame's corner at (25, 25).
  bool isWindowed() const;
  std::string geometry() const;

  // Waits until the window is in `state`, then requires it to hold a while.
  void expectState(const std::function<bool()>& state, const std::string& what,
                   desktop::milliseconds patience = DEADLINE);
  void expectFull() {
    expectState([&] { return isFull(); }, "full screen");
  }
  void expectWindowed() {
    expectState([&] { return isWindowed(); }, "500x500 at (25, 25)");
  }
  // Waits until the screen shows the scene at the window's current size.
  void expectScene(desktop::milliseconds patience = DEADLINE);

  void key(unsigned long keysym, std::initializer_list<unsigned long> modifiers = {});
  void expectExitStatus(int code, desktop::milliseconds patience = DEADLINE);

  Platform platform = builtProgram();
  desktop::TempDir files;
  std::unique_ptr<desktop::Desktop> screen;
  Display* d = nullptr;
  std::unique_ptr<desktop::Process> demo;
  Window window = 0;
  // Whether TearDown checks that nothing was printed.
  bool quiet = true;
};

#endif
