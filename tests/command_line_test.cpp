// The command lines a user may type, each run as the built program on a
// virtual desktop with no window manager, where the window keeps the size
// it was created with until GLUT's own full-screen fallback: what each ends
// in. freeglut left to itself takes an unset size from memory for some of
// them, so its outcome differed from run to run; each row runs enough times
// to catch a fault that shows in half of the runs.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "harness/harness.h"
#include "support/demo.h"

namespace {

using harness::milliseconds;
using harness::Rect;

constexpr int SCREEN_WIDTH = 1024;
constexpr int SCREEN_HEIGHT = 768;

// What a command line ends in.
enum class Outcome {
  RUNS,   // a window of `created`, still running a second later; Escape ends it with 0
  USAGE,  // status 2 at once, one line on stderr naming -geometry, no window
  FAILS,  // status 1 at once, GLUT's message naming the display, no window
};

struct CommandLine {
  std::string name;
  std::vector<std::string> args;
  Outcome outcome;
  std::optional<Rect> created = std::nullopt;  // RUNS: the window as created, where known
  bool positioned = true;                      // RUNS: whether `created`'s position is GLUT's
  int runs = 12;                               // 12 runs miss a half-the-time fault 1 in 4096
};
void PrintTo(const CommandLine& c, std::ostream* out) { *out << ::testing::PrintToString(c.args); }

// The first top-level window created on the display, as the X server was
// asked to create it; nothing when none was created.
std::optional<Rect> firstCreated(Display* d) {
  XSync(d, False);
  while (XPending(d) > 0) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == CreateNotify && e.xcreatewindow.parent == DefaultRootWindow(d)) {
      const XCreateWindowEvent& c = e.xcreatewindow;
      return Rect{c.x, c.y, c.width, c.height};
    }
  }
  return std::nullopt;
}

class CommandLineTest : public ::testing::TestWithParam<CommandLine> {
 protected:
  // One run of the row's command line; false once it has failed.
  void runOnce() {
    const CommandLine& c = GetParam();
    harness::VirtualDesktop screen(SCREEN_WIDTH, SCREEN_HEIGHT, "none");
    Display* d = screen.display();
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XSync(d, False);
    harness::TempDir files;
    std::vector<std::string> args{DEMO_PROGRAM};
    args.insert(args.end(), c.args.begin(), c.args.end());
    harness::Process demo(args, screen.environment(), {files.file("out"), files.file("err")});
    const std::string err = files.file("err");

    if (c.outcome != Outcome::RUNS) {
      auto status = demo.wait(milliseconds(5000));
      ASSERT_TRUE(status.has_value()) << "still running";
      const std::string text = harness::readFile(err);
      if (c.outcome == Outcome::USAGE) {
        EXPECT_EQ("exit 2", harness::describeStatus(*status)) << text;
        EXPECT_EQ(1, std::count(text.begin(), text.end(), '\n')) << text;
        EXPECT_NE(std::string::npos, text.find("-geometry")) << text;
      } else {
        EXPECT_EQ("exit 1", harness::describeStatus(*status)) << text;
        EXPECT_NE(std::string::npos, text.find("display")) << text;
      }
      EXPECT_EQ(std::nullopt, firstCreated(d)) << "a window was made";
      EXPECT_EQ("", harness::readFile(files.file("out")));
      return;
    }

    Window window = harness::waitForWindow(d, demo, DEADLINE);
    ASSERT_NE(0u, window) << "no window; " << harness::readFile(err);
    auto created = firstCreated(d);
    ASSERT_TRUE(created.has_value());
    if (c.created) {
      Rect expected = *c.created;
      if (!c.positioned) expected.x = created->x, expected.y = created->y;
      EXPECT_EQ(expected, *created) << harness::toString(*created);
    }
    // It still runs a while later: a window GLUT made too large for the
    // renderer crashes it within a fraction of a second.
    EXPECT_FALSE(demo.wait(milliseconds(1000)).has_value()) << harness::readFile(err);
    harness::pointAt(d, window);
    harness::tapKey(d, XK_Escape);
    auto status = demo.wait(DEADLINE);
    ASSERT_TRUE(status.has_value()) << "Escape did not end it";
    EXPECT_EQ("exit 0", harness::describeStatus(*status)) << harness::readFile(err);
    EXPECT_EQ("", harness::readFile(err));
  }
};

TEST_P(CommandLineTest, EndsAsAUserExpects) {
  for (int run = 1; run <= GetParam().runs && !HasFailure(); ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    runOnce();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Geometries, CommandLineTest,
    ::testing::Values(
        // A position without a size is GLUT's default size there.
        CommandLine{"PositionOnly", {"-geometry", "+10+10"}, Outcome::RUNS, Rect{10, 10, 300, 300}},
        CommandLine{"PositionFromTheFarCorner",
                    {"-geometry", "-0-0"},
                    Outcome::RUNS,
                    Rect{SCREEN_WIDTH - 300, SCREEN_HEIGHT - 300, 300, 300}},
        CommandLine{"SizeAndPosition",
                    {"-geometry", "640x480+10+10"},
                    Outcome::RUNS,
                    Rect{10, 10, 640, 480}},
        CommandLine{
            "SizeOnly", {"-geometry", "640x480"}, Outcome::RUNS, Rect{0, 0, 640, 480}, false, 4},
        CommandLine{"NotAGeometry", {"-geometry", "abc"}, Outcome::USAGE},
        CommandLine{"WidthWithoutHeight", {"-geometry", "500x"}, Outcome::USAGE},
        CommandLine{"WidthAlone", {"-geometry", "500"}, Outcome::USAGE},
        CommandLine{"Empty", {"-geometry", ""}, Outcome::USAGE},
        CommandLine{"NoArea", {"-geometry", "0x0"}, Outcome::USAGE},
        CommandLine{"NegativeSize", {"-geometry", "=-1x-1"}, Outcome::USAGE},
        CommandLine{"NoValue", {"-geometry"}, Outcome::USAGE},
        CommandLine{"BadAfterGood", {"-geometry", "640x480", "-geometry", "abc"}, Outcome::USAGE},
        // The renderer's limit: the largest square it draws, and just past it.
        CommandLine{"LargestSquare",
                    {"-geometry", "32704x32704"},
                    Outcome::RUNS,
                    Rect{0, 0, 32704, 32704},
                    false,
                    2},
        CommandLine{"JustPastTheLargestSquare", {"-geometry", "32705x32705"}, Outcome::USAGE},
        CommandLine{"X11sLargestSide",
                    {"-geometry", "65535x16320"},
                    Outcome::RUNS,
                    Rect{0, 0, 65535, 16320},
                    false,
                    1},
        CommandLine{"X11sLargestSideTooTall", {"-geometry", "65535x16384"}, Outcome::USAGE},
        CommandLine{"PastX11sLargestSide", {"-geometry", "65536x100"}, Outcome::USAGE},
        CommandLine{"SignedLimit", {"-geometry", "32767x32767"}, Outcome::USAGE},
        CommandLine{"Huge", {"-geometry", "99999x99999"}, Outcome::USAGE},
        // -display takes the next word, whatever it is, as GLUT reads it.
        CommandLine{"DisplayTakesTheNextWord", {"-display", "-geometry", "abc"}, Outcome::FAILS},
        // A display no server serves: a local one, so that no name is looked up
        // and a resolver that is slow to answer adds nothing to the wait.
        CommandLine{"BogusDisplay", {"-display", ":65000"}, Outcome::FAILS},
        // An empty display name is the DISPLAY of the environment.
        CommandLine{"EmptyDisplay", {"-display", ""}, Outcome::RUNS, std::nullopt, true, 4}),
    [](const ::testing::TestParamInfo<CommandLine>& info) { return info.param.name; });

// With standard error closed at start, error text must not go into the X
// connection: losing the server still ends the program with Xlib's status 1,
// not with SIGPIPE.
TEST(StandardStreamsTest, ClosedStandardErrorStillEndsWithStatusOneWhenTheServerGoes) {
  harness::VirtualDesktop screen(SCREEN_WIDTH, SCREEN_HEIGHT, "openbox");
  harness::Process demo({"/bin/sh", "-c", "exec \"$0\" 2>&-", DEMO_PROGRAM}, screen.environment());
  ASSERT_NE(0u, harness::waitForWindow(screen.display(), demo, DEADLINE));
  screen.stopServer();
  auto status = demo.wait(DEADLINE);
  ASSERT_TRUE(status.has_value()) << "still running without its display";
  EXPECT_EQ("exit 1", harness::describeStatus(*status));
}

}  // namespace
