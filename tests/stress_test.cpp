// The built program under load and over time: storms of keys and of
// window changes, a long redraw, and a run under valgrind's memcheck.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "harness/harness.h"
#include "support/build_values.h"
#include "support/demo.h"

namespace {

using harness::milliseconds;
using harness::Rect;

// The seed of a storm: fixed, so a failure can be replayed; another one
// through SHAPES_STRESS_SEED.
unsigned seed() {
  const char* s = std::getenv("SHAPES_STRESS_SEED");
  return s != nullptr ? static_cast<unsigned>(std::strtoul(s, nullptr, 10)) : 20261222u;
}

// Keys with no command, and none that makes code 27: no Escape, no
// bracket (Control+[ is 27) and no 3 (Control+3 is 27). No Alt or Super
// either: with them, openbox's own bindings would move or close the window.
std::vector<unsigned long> idleKeys() {
  std::vector<unsigned long> keys;
  for (unsigned long k = XK_a; k <= XK_z; ++k) keys.push_back(k);
  for (unsigned long k : {XK_0, XK_1, XK_2, XK_4, XK_5, XK_6, XK_7, XK_8, XK_9}) keys.push_back(k);
  for (unsigned long k = XK_F1; k <= XK_F12; ++k) keys.push_back(k);
  for (unsigned long k :
       {XK_space,      XK_Return, XK_BackSpace, XK_Tab,      XK_Delete, XK_Left,
        XK_Right,      XK_Prior,  XK_Next,      XK_Home,     XK_End,    XK_Insert,
        XK_minus,      XK_equal,  XK_comma,     XK_period,   XK_slash,  XK_semicolon,
        XK_apostrophe, XK_grave,  XK_backslash, XK_KP_Enter, XK_KP_Add, XK_KP_Multiply}) {
    keys.push_back(k);
  }
  return keys;
}

const unsigned long MODIFIERS[] = {XK_Shift_L, XK_Shift_R, XK_Control_L, XK_Control_R};

class StressTest : public DemoTest {
 protected:
  // Waits until the program has drawn a few frames since now: GLUT draws
  // only when no event waits, so it has then handled all it was sent.
  // GLUT applies a pass's window changes together at the end of the pass
  // (its full-screen change is a toggle), so an Up and a Down handled in
  // one pass need not end in the later one's mode; a person's keys never
  // come that close, and neither do the arrows here.
  void catchUp(harness::FrameCounter& frames) {
    XSync(d, False);
    long seen = frames.count();
    ASSERT_TRUE(harness::waitUntil([&] { return frames.count() >= seen + 3; }, DEADLINE))
        << "no frames: " << geometry();
  }
};

TEST_F(StressTest, AStormOfKeysLeavesTheModeTheLastArrowAskedFor) {
  ASSERT_NO_FATAL_FAILURE(start(1024, 768));
  ASSERT_NO_FATAL_FAILURE(expectFull());
  harness::FrameCounter frames(d, window);
  std::mt19937 random(seed());
  std::vector<unsigned long> keys = idleKeys();
  bool lastWasDown = false;
  int events = 0;
  int arrows = 0;
  std::vector<bool> held(std::size(MODIFIERS), false);
  while (events < 2400) {
    int pick = static_cast<int>(random() % 100);
    if (pick < 15) {
      // A modifier goes down or up.
      size_t m = random() % std::size(MODIFIERS);
      held[m] = !held[m];
      ASSERT_TRUE(harness::sendKey(d, MODIFIERS[m], held[m]));
      ++events;
    } else if (pick < 18) {
      // Up or Down, with whatever modifiers are held.
      ASSERT_NO_FATAL_FAILURE(catchUp(frames));
      lastWasDown = random() % 2 == 0;
      unsigned long k = lastWasDown ? XK_Down : XK_Up;
      ASSERT_TRUE(harness::sendKey(d, k, true));
      ASSERT_TRUE(harness::sendKey(d, k, false));
      events += 2;
      ++arrows;
    } else {
      unsigned long k = keys[random() % keys.size()];
      ASSERT_TRUE(harness::sendKey(d, k, true)) << "no key for " << k;
      ASSERT_TRUE(harness::sendKey(d, k, false));
      events += 2;
    }
    if (events % 100 == 0) XSync(d, False);
  }
  EXPECT_GT(arrows, 20);
  for (size_t m = 0; m < std::size(MODIFIERS); ++m) {
    if (held[m]) harness::sendKey(d, MODIFIERS[m], false);
  }
  XSync(d, False);

  ASSERT_TRUE(demo->running()) << "ended by the storm: " << stderrText();
  if (lastWasDown) {
    ASSERT_NO_FATAL_FAILURE(expectWindowed());
  } else {
    ASSERT_NO_FATAL_FAILURE(expectFull());
  }
  expectScene();
  EXPECT_TRUE(demo->running());
}

TEST_F(StressTest, AStormOfResizesAndMovesEndsWithTheRightFrame) {
  ASSERT_NO_FATAL_FAILURE(start(1024, 768));
  ASSERT_NO_FATAL_FAILURE(expectFull());
  ASSERT_NO_FATAL_FAILURE(key(XK_Down));
  ASSERT_NO_FATAL_FAILURE(expectWindowed());
  harness::FrameCounter frames(d, window);
  std::mt19937 random(seed());
  // From one pixel through thin, tall and screen-sized windows.
  const Rect shapes[] = {{0, 0, 1, 1},      {5, 5, 1000, 1},  {5, 5, 1, 700},     {0, 0, 1024, 768},
                         {30, 40, 1024, 2}, {100, 0, 3, 768}, {10, 10, 320, 200}, {0, 0, 2, 2}};
  int changes = 0;
  for (int i = 0; i < 600; ++i) {
    int pick = static_cast<int>(random() % 20);
    if (pick < 2) {
      ASSERT_NO_FATAL_FAILURE(catchUp(frames));
      harness::tapKey(d, pick == 0 ? XK_Up : XK_Down);
    } else {
      Rect r = pick < 8 ? shapes[random() % std::size(shapes)]
                        : Rect{static_cast<int>(random() % 600), static_cast<int>(random() % 500),
                               1 + static_cast<int>(random() % 1100),
                               1 + static_cast<int>(random() % 800)};
      harness::moveResize(d, window, r);
      ++changes;
    }
    if (i % 25 == 0) XSync(d, False);
  }
  ASSERT_GE(changes, 500);
  ASSERT_TRUE(demo->running()) << "ended by the storm: " << stderrText();

  // Under load the window manager carries the storm out long after it was
  // sent: the storm is over once the window has stayed as it is for a
  // second, whatever it ended in.
  ASSERT_TRUE(harness::waitUntilSteady(harness::unchanged([&] { return seen(); }),
                                       milliseconds(1000), milliseconds(60000)))
      << "the storm never settled: " << geometry();

  // Then Down, and a last resize of the window manager's.
  ASSERT_NO_FATAL_FAILURE(catchUp(frames));
  ASSERT_NO_FATAL_FAILURE(key(XK_Down));
  ASSERT_NO_FATAL_FAILURE(expectWindowed());
  expectScene();
  Rect last{60, 70, 700, 300};
  harness::moveResize(d, window, last);
  ASSERT_NO_FATAL_FAILURE(expectState(
      [&] {
        return frame().x == last.x && frame().y == last.y && client().width == last.width &&
               client().height == last.height;
      },
      "at " + harness::toString(last)));
  expectScene();
}

// Redraws for a minute (SHAPES_SOAK_SECONDS asks for longer) with no input;
// once the first seconds have settled the memory it holds must not grow.
// The build without sanitizers runs it: AddressSanitizer's quarantine of
// freed memory would grow by itself. So would glibc's malloc, left to move
// its thresholds: the first large block the driver frees (half a MiB, some
// 15 s in) raises the size malloc maps on its own, and later blocks of that
// size stay in the heap once freed. Resident memory then steps up half a
// MiB at a time, by 2 MiB seen on a loaded machine. Fixed thresholds give
// freed memory back, so what stays resident is what is held.
TEST_F(StressTest, ASoakKeepsDrawingAndDoesNotGrow) {
  using std::chrono::seconds;
  using Clock = std::chrono::steady_clock;
  const char* asked = std::getenv("SHAPES_SOAK_SECONDS");
  const long span = asked != nullptr ? std::max(10L, std::atol(asked)) : 60L;
  platform.launch.command = {DEMO_PROGRAM_UNSANITIZED};
  platform.launch.env = {"MALLOC_MMAP_THRESHOLD_=131072", "MALLOC_TRIM_THRESHOLD_=131072"};
  ASSERT_NO_FATAL_FAILURE(start(800, 600));
  ASSERT_NO_FATAL_FAILURE(expectFull());
  harness::FrameCounter frames(d, window);

  // Settling: the driver's threads and caches take their memory in the
  // first seconds (later on a loaded machine). Settled once its anonymous
  // memory has held for 10 s, or after 30 s whatever it does.
  harness::waitUntilSteady(harness::unchanged([&] { return harness::anonymousKiB(demo->pid()); }),
                           seconds(10), seconds(30), seconds(1));
  const long settled = harness::anonymousKiB(demo->pid());
  ASSERT_GT(settled, 0);

  std::string series = std::to_string(settled);
  long lastFrames = frames.count();
  const long firstFrames = lastFrames;
  auto end = Clock::now() + seconds(span);
  while (Clock::now() < end) {
    std::this_thread::sleep_for(seconds(5));
    long now = frames.count();
    ASSERT_GT(now, lastFrames) << "the frames stopped";
    lastFrames = now;
    ASSERT_TRUE(demo->running());
    series += " " + std::to_string(harness::anonymousKiB(demo->pid()));
  }
  long growth = harness::anonymousKiB(demo->pid()) - settled;
  EXPECT_LT(growth, 1024) << "anonymous memory grew by " << growth << " KiB over " << span
                          << " s; KiB every 5 s: " << series;
  RecordProperty("frames", std::to_string(lastFrames - firstFrames));
  RecordProperty("anonymous_growth_kib", std::to_string(growth));
  RecordProperty("series", series);
  expectScene();
  ASSERT_NO_FATAL_FAILURE(key(XK_Escape));
  expectExitStatus(0);
}

// The number after `label` in memcheck's summary ("ERROR SUMMARY: 0 errors",
// "definitely lost: 0 bytes"); -1 when the line is missing.
long summaryNumber(const std::string& log, const std::string& label) {
  size_t at = log.find(label);
  if (at == std::string::npos) return -1;
  std::string digits;
  for (size_t i = at + label.size(); i < log.size(); ++i) {
    char c = log[i];
    if (c >= '0' && c <= '9') {
      digits += c;
    } else if (c != ',' && !(c == ' ' && digits.empty())) {
      break;
    }
  }
  return digits.empty() ? -1 : std::stol(digits);
}

TEST_F(StressTest, UnderMemcheckNoInvalidAccessAndNoLeakOfItsOwn) {
  const std::string log = files.file("memcheck.log");
  platform.launch.command = {"valgrind",
                             "--tool=memcheck",
                             "--leak-check=full",
                             "--show-leak-kinds=definite",
                             "--errors-for-leak-kinds=definite",
                             "--error-exitcode=99",
                             "--num-callers=30",
                             "--keep-debuginfo=yes",
                             std::string("--suppressions=") + VALGRIND_SUPPRESSIONS,
                             "--log-file=" + log,
                             DEMO_PROGRAM_UNSANITIZED};
  quiet = false;  // valgrind's own words go to its log; checked below
  ASSERT_NO_FATAL_FAILURE(start(1024, 768, {}, milliseconds(180000)));
  ASSERT_NO_FATAL_FAILURE(
      expectState([&] { return isFull(); }, "full screen", milliseconds(180000)));
  expectScene(milliseconds(120000));
  ASSERT_NO_FATAL_FAILURE(key(XK_Down));
  ASSERT_NO_FATAL_FAILURE(
      expectState([&] { return isWindowed(); }, "500x500 at (25, 25)", milliseconds(120000)));
  expectScene(milliseconds(120000));
  ASSERT_NO_FATAL_FAILURE(key(XK_Escape));
  auto status = demo->wait(milliseconds(180000));
  ASSERT_TRUE(status.has_value()) << "still running";
  std::string text = harness::readFile(log);
  EXPECT_EQ("exit 0", harness::describeStatus(*status)) << text;
  EXPECT_EQ(std::string::npos, text.find("Invalid read")) << text;
  EXPECT_EQ(std::string::npos, text.find("Invalid write")) << text;
  EXPECT_EQ(0, summaryNumber(text, "ERROR SUMMARY:")) << text;
  EXPECT_EQ(0, summaryNumber(text, "definitely lost:")) << text;
  EXPECT_EQ("", stdoutText());
}

}  // namespace
