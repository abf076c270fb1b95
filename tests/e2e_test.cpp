// The built program as a person at a desktop meets it: started as a child
// process on a virtual desktop of its own, driven only by keys and by the
// window manager, judged by what the screen shows, what it printed and how
// it ended. The core cases, which every platform runs, run here on Linux
// under openbox; the rest are this platform's own.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "harness/harness.h"
#include "harness/scene.h"
#include "support/build_values.h"
#include "support/core.h"
#include "support/demo.h"
#include "support/identity.h"

namespace {

using harness::milliseconds;
using harness::Rect;

// --- The core cases, on Linux under openbox ---------------------------------

INSTANTIATE_TEST_SUITE_P(Linux, CoreTest, ::testing::ValuesIn(coreCases({builtProgram()})),
                         coreCaseName);

// --- Identity ------------------------------------------------------------------

// Under openbox, and on a bare X server, where freeglut alone would set
// neither the process nor the machine.
Platform bareServer() {
  Platform p = builtProgram();
  p.name = "Bare";
  p.desktop = "none";
  return p;
}
INSTANTIATE_TEST_SUITE_P(Linux, IdentityTest,
                         ::testing::ValuesIn(identityCases({builtProgram(), bareServer()})),
                         identityCaseName);

// --- Frames ------------------------------------------------------------------

TEST_F(DemoTest, KeepsDrawingFramesWithoutAnyInput) {
  ASSERT_NO_FATAL_FAILURE(start(640, 480));
  ASSERT_NO_FATAL_FAILURE(expectFull());
  harness::FrameCounter frames(d, window);
  // Two spans one after the other: the frames do not stop after a while.
  for (int span = 0; span < 2; ++span) {
    long before = frames.count();
    EXPECT_TRUE(harness::waitUntil([&] { return frames.count() >= before + 20; }, DEADLINE))
        << "only " << frames.count() - before << " frames in span " << span;
  }
}

// The harness's wait for the settled frame takes only a frame that shows
// what it is told to expect: the demo's frames never pass for black ones,
// nor for the triangle alone.
TEST_F(DemoTest, TheSettledFrameIsTheOneThatShowsTheScene) {
  ASSERT_NO_FATAL_FAILURE(start(800, 600));
  auto image = harness::waitForSettledFrame(d, window, 800, 600, DEADLINE);
  ASSERT_TRUE(image.has_value()) << geometry();
  EXPECT_EQ(std::vector<std::string>{}, harness::sceneMismatches(*image));
  for (auto content : {harness::SceneContent::NOTHING, harness::SceneContent::TRIANGLE}) {
    EXPECT_FALSE(harness::waitForSettledFrame(d, window, 800, 600, milliseconds(1500), content))
        << "a frame of the scene passed for content " << static_cast<int>(content);
  }
}

// --- Ending ----------------------------------------------------------------

struct EscapeCase {
  std::string name;
  bool windowed;
  unsigned long keysym;
  std::vector<unsigned long> modifiers;
};
void PrintTo(const EscapeCase& c, std::ostream* out) { *out << c.name; }

class EscapeTest : public DemoTest, public ::testing::WithParamInterface<EscapeCase> {};

// Whatever the mode, and whatever modifiers are held: any key GLUT reports
// as code 27 ends the program at once with status 0.
TEST_P(EscapeTest, EndsTheProgramWithStatusZero) {
  const EscapeCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(start(800, 600));
  ASSERT_NO_FATAL_FAILURE(expectFull());
  if (c.windowed) {
    ASSERT_NO_FATAL_FAILURE(key(XK_Down));
    ASSERT_NO_FATAL_FAILURE(expectWindowed());
  }
  for (auto m : c.modifiers) ASSERT_TRUE(harness::sendKey(d, m, true));
  ASSERT_NO_FATAL_FAILURE(key(c.keysym));
  for (auto m : c.modifiers) harness::sendKey(d, m, false);
  expectExitStatus(0);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, EscapeTest,
    ::testing::Values(EscapeCase{"WithShift", false, XK_Escape, {XK_Shift_L}},
                      EscapeCase{"WithControl", true, XK_Escape, {XK_Control_L}},
                      EscapeCase{"ControlBracketIsCode27", false, XK_bracketleft, {XK_Control_L}},
                      EscapeCase{"ControlThreeIsCode27", true, XK_3, {XK_Control_L}}),
    [](const ::testing::TestParamInfo<EscapeCase>& info) { return info.param.name; });

// --- Keys that are not commands -------------------------------------------

struct Press {
  unsigned long keysym;
  std::vector<unsigned long> modifiers;
};

std::vector<Press> nonCommandKeys() {
  std::vector<Press> keys;
  for (unsigned long k = XK_a; k <= XK_z; ++k) keys.push_back({k, {}});
  for (unsigned long k = XK_0; k <= XK_9; ++k) keys.push_back({k, {}});
  for (unsigned long k = XK_F1; k <= XK_F12; ++k) keys.push_back({k, {}});
  for (unsigned long k :
       {XK_space,    XK_Return,    XK_BackSpace, XK_Tab,       XK_Delete,      XK_Left,
        XK_Right,    XK_Prior,     XK_Next,      XK_Home,      XK_End,         XK_Insert,
        XK_KP_Enter, XK_KP_5,      XK_KP_4,      XK_minus,     XK_bracketleft, XK_grave,
        XK_Shift_L,  XK_Control_R, XK_Alt_L,     XK_Caps_Lock, XK_Caps_Lock}) {
    keys.push_back({k, {}});
  }
  for (unsigned long k : {XK_a, XK_q, XK_x, XK_c, XK_z, XK_3}) {
    keys.push_back({k, {XK_Shift_L}});
    keys.push_back({k, {XK_Alt_L}});
    keys.push_back({k, {XK_Control_L, XK_Shift_L}});
    // Control with 3 types code 27, Escape's.
    if (k != XK_3) keys.push_back({k, {XK_Control_L}});
  }
  return keys;
}

class OtherKeysTest : public DemoTest, public ::testing::WithParamInterface<bool> {};

TEST_P(OtherKeysTest, LeaveTheProgramRunningAndTheWindowAsItWas) {
  bool windowed = GetParam();
  ASSERT_NO_FATAL_FAILURE(start(1024, 768));
  ASSERT_NO_FATAL_FAILURE(expectFull());
  if (windowed) {
    ASSERT_NO_FATAL_FAILURE(key(XK_Down));
    ASSERT_NO_FATAL_FAILURE(expectWindowed());
  }
  std::vector<unsigned long> unmapped;
  for (const Press& p : nonCommandKeys()) {
    for (auto m : p.modifiers) harness::sendKey(d, m, true);
    if (!harness::sendKey(d, p.keysym, true)) unmapped.push_back(p.keysym);
    harness::sendKey(d, p.keysym, false);
    for (auto m : p.modifiers) harness::sendKey(d, m, false);
  }
  EXPECT_TRUE(unmapped.empty()) << "keysyms with no key: " << ::testing::PrintToString(unmapped);
  auto state = [&] { return windowed ? isWindowed() : isFull(); };
  ASSERT_NO_FATAL_FAILURE(expectState(state, windowed ? "500x500 at (25, 25)" : "full screen"));
  EXPECT_FALSE(harness::waitUntil([&] { return !demo->running() || !state(); }, milliseconds(500)))
      << "the program ended or the window changed: " << geometry();
  expectScene();
}

INSTANTIATE_TEST_SUITE_P(Modes, OtherKeysTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Windowed" : "FullScreen";
                         });

// --- The command line -----------------------------------------------------

struct ArgsCase {
  std::string name;
  std::vector<std::string> args;
};
void PrintTo(const ArgsCase& c, std::ostream* out) { *out << ::testing::PrintToString(c.args); }

class ArgsTest : public DemoTest, public ::testing::WithParamInterface<ArgsCase> {};

// GLUT takes its own options; anything else is ignored. Either way the
// program comes up full screen with the same scene, and Escape still ends it.
TEST_P(ArgsTest, StillFullScreenWithTheScene) {
  ASSERT_NO_FATAL_FAILURE(start(800, 600, GetParam().args));
  ASSERT_NO_FATAL_FAILURE(expectFull());
  expectScene();
  ASSERT_NO_FATAL_FAILURE(key(XK_Escape));
  expectExitStatus(0);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, ArgsTest,
    ::testing::Values(ArgsCase{"GlutOptionsAndOtherWords",
                               {"-geometry", "200x100+10+20", "-sync", "other", "--words"}},
                      ArgsCase{"Direct", {"-direct"}}, ArgsCase{"GlDebug", {"-gldebug"}},
                      ArgsCase{"OnlyOtherWords", {"--help", "-v", "", "x y", "--geometry=1x1"}},
                      ArgsCase{"GeometryOfOnePixel", {"-geometry", "1x1+0+0"}}),
    [](const ::testing::TestParamInfo<ArgsCase>& info) { return info.param.name; });

// --- Without a display ----------------------------------------------------

struct NoDisplayCase {
  std::string name;
  std::vector<std::string> env;
  std::vector<std::string> args;
};
void PrintTo(const NoDisplayCase& c, std::ostream* out) { *out << c.name; }

class NoDisplayTest : public ::testing::TestWithParam<NoDisplayCase> {};

// GLUT reports it and ends the process at once with a failing status.
TEST_P(NoDisplayTest, GlutSaysSoAndTheProgramEndsAtOnce) {
  harness::TempDir files;
  std::vector<std::string> args{DEMO_PROGRAM};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  harness::Process demo(args, GetParam().env, {files.file("out"), files.file("err")});
  auto status = demo.wait(milliseconds(10000));
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_NE("exit 0", harness::describeStatus(*status));
  EXPECT_NE(std::string::npos, harness::readFile(files.file("err")).find("display"))
      << harness::readFile(files.file("err"));
  EXPECT_EQ("", harness::readFile(files.file("out")));
}

INSTANTIATE_TEST_SUITE_P(
    Displays, NoDisplayTest,
    ::testing::Values(NoDisplayCase{"Unset", {"DISPLAY="}, {}},
                      NoDisplayCase{"Unreachable", {"DISPLAY=:9999"}, {}},
                      NoDisplayCase{"UnreachableOption", {"DISPLAY="}, {"-display", ":9998"}}),
    [](const ::testing::TestParamInfo<NoDisplayCase>& info) { return info.param.name; });

TEST_F(DemoTest, EndsWhenTheDisplayGoesAway) {
  ASSERT_NO_FATAL_FAILURE(start(640, 480));
  ASSERT_NO_FATAL_FAILURE(expectFull());
  screen->stopServer();
  auto status = demo->wait(DEADLINE);
  ASSERT_TRUE(status.has_value()) << "still running without its display";
  EXPECT_EQ("exit 1", harness::describeStatus(*status));
  EXPECT_NE("", stderrText()) << "Xlib says why";
  quiet = false;  // what it printed was Xlib's, checked above
}

}  // namespace

namespace {

// --- The run without a display --------------------------------------------

// What scripts/run does when no display can be opened: the program on a
// virtual desktop, its first settled full-screen frame saved, Escape, the
// status. A frame drawn before the program handled its full-screen size
// shows the shapes small in a corner; in about half the runs such a frame
// came first, so ten runs in a row must each save the scene.
TEST(SnapshotTest, SavesTheSettledSceneAndEndsTheProgramWithEscape) {
  for (int run = 1; run <= 10; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    harness::TempDir files;
    const std::string png = files.file("shot.png");
    harness::Process snapshot({SNAPSHOT_PROGRAM, png, DEMO_PROGRAM}, {"DISPLAY="},
                              {files.file("out"), files.file("err")});
    auto status = snapshot.wait(milliseconds(60000));
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_EQ("exit 0", harness::describeStatus(*status)) << harness::readFile(files.file("err"));
    EXPECT_EQ("screenshot: " + png + "\nexit status: exit 0\n",
              harness::readFile(files.file("out")));
    EXPECT_EQ("", harness::readFile(files.file("err")));

    auto image = harness::readPng(png);
    ASSERT_TRUE(image.has_value()) << "no PNG at " << png;
    EXPECT_EQ(1024, image->width);
    EXPECT_EQ(768, image->height);
    EXPECT_EQ(std::vector<std::string>{}, harness::sceneMismatches(*image));
  }
}

TEST(SnapshotTest, TakesTheScreenSizeItIsGiven) {
  harness::TempDir files;
  const std::string png = files.file("shot.png");
  harness::Process snapshot({SNAPSHOT_PROGRAM, "--size", "640x480", png, DEMO_PROGRAM},
                            {"DISPLAY="}, {files.file("out"), files.file("err")});
  auto status = snapshot.wait(milliseconds(60000));
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_EQ("exit 0", harness::describeStatus(*status)) << harness::readFile(files.file("err"));
  auto image = harness::readPng(png);
  ASSERT_TRUE(image.has_value()) << "no PNG at " << png;
  EXPECT_EQ(640, image->width);
  EXPECT_EQ(480, image->height);
  EXPECT_EQ(std::vector<std::string>{}, harness::sceneMismatches(*image));
}

}  // namespace
