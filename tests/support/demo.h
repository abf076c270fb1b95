// The built program on a virtual desktop of its own, and what a person
// sees of it: its window's geometry and mode, its pixels, its output and
// how it ended.
#ifndef SHAPES_TESTS_SUPPORT_DEMO_H
#define SHAPES_TESTS_SUPPORT_DEMO_H

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "harness/harness.h"
#include "support/build_values.h"
#include "support/modes.h"

// How long a test waits for what it expects to see, natively; a slower
// platform's DemoTest waits Platform::slowdown times as long.
inline constexpr harness::milliseconds DEADLINE{15000};
// A loaded machine is slower at everything in about the same proportion,
// and shows it first in how long its desktop and the program take to
// start: each wait of DemoTest is at least this many times as long as that
// (the wait for the window, as the desktop's start; those after it, as the
// desktop's and the program's start together). Under mutter 48 pinned to 2 cores with 2 to 12 busy
// loops beside 4 cases, no case waited longer for a look than 1.13 times
// its start (its start 2.9 to 6.2 s, against 0.5 s unloaded).
inline constexpr int STARTS_OF_PATIENCE = 5;

// How the program under test is started: the command that comes before
// its own arguments, and what it adds to the environment.
struct Launch {
  std::vector<std::string> command;
  std::vector<std::string> env;
};

// A line that the platform itself may print on standard error besides
// Platform::knownStderr: written whole, in one write, by a process of the
// platform's own, and so anywhere among the program's output. It is exact
// but for one number within it, of 4 or more lowercase hexadecimal digits
// (as Wine numbers threads).
struct KnownLine {
  std::string before;  // the line up to that number
  std::string after;   // the rest of it, its end included
};

// `text` without the first place where each of `lines` is: what is left
// for a test to judge. A line printed twice leaves the second.
std::string withoutKnownLines(std::string text, const std::vector<KnownLine>& lines);

// What each step ends in on a desktop: as asked, or the desktop's named
// departure.
struct Expectations {
  modes::Look start;           // at start
  modes::Look downFromFull;    // after Down while full screen
  modes::Look downFromWindow;  // after Down while in a window
  modes::Look up;              // after Up from a window
  modes::Look upWhileFull;     // after Up while full screen
  modes::Look moved;           // after a move and resize through the window manager
  std::string closeIgnored;    // why closing through the manager leaves the program
                               // running; empty when it ends it
  std::string unsteady;        // why a look may come and go before it holds; empty
                               // when the first time it is seen it holds
  // A step of one case that ends otherwise than its kind of step does.
  struct Exception {
    std::string coreCase;  // the case's name
    int step;              // counted from 1
    modes::Look look;
  };
  std::vector<Exception> exceptions;
};

// Where the program runs: how it is started, on which desktop, and what
// that desktop makes of it.
struct Platform {
  std::string name;                 // names the test cases run on it
  Launch launch;                    // the program and how to start it
  std::string desktop = "openbox";  // a window manager of harness::windowManagers()
  harness::ServerChoice server;     // the X server it runs on
  Expectations expect = {};         // what each step ends in there
  // What the platform itself prints on standard error; the program adds nothing.
  std::string knownStderr;
  // What else the platform may print there, each line at most once; each
  // is declared with why.
  std::vector<KnownLine> knownLines;
  // Where GLUT's window position lies, when not at the window manager's frame.
  std::optional<modes::FrameInset> frameInset;
  // For a platform where the wait status of the process the harness starts
  // is not the program's exit status (Wine's): the variable that names to
  // the launch the file where it writes that status, and how the platform
  // names a path of this machine. Unset: the wait status is the program's.
  struct StatusFile {
    std::string variable;
    std::function<std::string(const std::string&)> path;
  };
  std::optional<StatusFile> statusFile;
  // How many times as long as natively the program takes here to show what
  // a test waits for (under emulation, say): every deadline of DemoTest is
  // scaled by it. How long a state must hold is not.
  int slowdown = 1;
  // A command of the platform's own that starts and ends at once (Wine's
  // cmd "exit"), run on the desktop before the program: its time counts in
  // the start that the waits are scaled by, since the platform's start is
  // the program's too, and on a loaded machine it is most of it. Empty
  // where there is none.
  std::vector<std::string> probe;
};

void PrintTo(const Platform& p, std::ostream* out);

// The built program, started as it is, on openbox.
Platform builtProgram();

class DemoTest : public ::testing::Test {
 protected:
  // The deadlines below are the native ones: each waits
  // `platform.slowdown` times its `patience`, and at least
  // STARTS_OF_PATIENCE times the start.

  // Starts `platform`'s desktop and the program on it with `args`, and
  // waits up to `patience` for its window, and at least STARTS_OF_PATIENCE
  // times the desktop's start; how long both took is the measure of the
  // waits that follow (STARTS_OF_PATIENCE).
  void start(int width, int height, std::vector<std::string> args = {},
             harness::milliseconds patience = DEADLINE);
  // Checks that the program printed nothing (beyond what the platform prints).
  void TearDown() override;

  std::string stdoutText() const;
  std::string stderrText() const;

  harness::Rect client() const;
  // The visible frame.
  harness::Rect frame() const;
  // As the platform's desktop shows the program at start: full screen
  // where the desktop does as asked.
  bool isFull() const;
  // As the desktop shows it after Down from full screen: 500x500, the
  // frame's corner at (25, 25), where the desktop does as asked.
  bool isWindowed() const;
  // Whether the window looks as `look` says, in `context`.
  bool looks(const modes::Look& look, const modes::Context& context) const;
  // `look` after a step that asked for `asked` (none: full screen) on the
  // screen, the window having been `before`.
  modes::Context context(std::optional<harness::Rect> asked, const modes::Seen& before = {}) const;
  modes::Seen seen() const;
  std::string geometry() const;

  // Waits until the window is in `state`, then requires it to hold for
  // `hold`; a failure says how long it waited, and a window whose frame
  // and state disagree (modes::settled) says so.
  void expectState(const std::function<bool()>& state, const std::string& what,
                   harness::milliseconds patience = DEADLINE,
                   harness::milliseconds hold = harness::milliseconds(200));
  void expectFull() {
    expectState([&] { return isFull(); }, "as at start: " + modes::describe(platform.expect.start));
  }
  void expectWindowed() {
    expectState([&] { return isWindowed(); },
                "500x500 at (25, 25): " + modes::describe(platform.expect.downFromFull));
  }
  // Waits until the window looks as `look` says, then requires it to hold.
  void expectLook(const modes::Look& look, const modes::Context& context);
  // Waits until the screen shows the scene at the window's current size.
  void expectScene(harness::milliseconds patience = DEADLINE);

  void key(unsigned long keysym, std::initializer_list<unsigned long> modifiers = {});
  void expectExitStatus(int code, harness::milliseconds patience = DEADLINE);

  Platform platform = builtProgram();
  harness::TempDir files;
  std::unique_ptr<harness::VirtualDesktop> screen;
  Display* d = nullptr;
  std::unique_ptr<harness::Process> demo;
  Window window = 0;
  // The client's size when it last went full screen: at first GLUT's
  // default, since the program asks for none.
  harness::Rect restored{0, 0, 300, 300};
  // Whether TearDown checks that nothing was printed.
  bool quiet = true;

  // `patience` on this platform, and at least STARTS_OF_PATIENCE times the
  // start: what every wait after the start is given.
  harness::milliseconds scaled(harness::milliseconds patience) const {
    return std::max(patience * platform.slowdown, started * STARTS_OF_PATIENCE);
  }

 private:
  // How the program ended, "exit N" or "signal N", given the wait status of
  // the process started: from the platform's status file where it has one.
  std::string endedWith(int waitStatus) const;
  // How long the desktop and the program took to start: none before they have.
  harness::milliseconds started{0};
};

#endif
