/*
 * Plays a fixed table of step sequences on each platform a test binary names, one parameterised
 * test per pair. SetUp takes the platform out of the parameter, since start() reads it. The test
 * body then sends one key or window manager request at a time and waits for the look the platform
 * expects before the next goes out. Between steps it carries the mode last asked for, the step
 * number and, in the fixture's restored, the window size noted when an Up leaves the window.
 */
#include "support/core.h"

#include <X11/keysym.h>

namespace {

using harness::milliseconds;
using harness::Rect;

// A keysym left at 0 makes the test send the plain arrow; moveTo stays empty, as only MOVE reads
// it.
const Step DOWN{Step::DOWN, {}};
const Step UP{Step::UP, {}};
// The keypad's arrows (without Num Lock) are the same keys to GLUT.
const Step KEYPAD_DOWN{Step::DOWN, {}, XK_KP_Down};
const Step KEYPAD_UP{Step::UP, {}, XK_KP_Up};
const Step ESCAPE{Step::ESCAPE, {}};
const Step CLOSE{Step::CLOSE, {}};
Step move(int x, int y, int width, int height) { return {Step::MOVE, {x, y, width, height}}; }

const std::vector<CoreCase>& cases() {
  // A platform's exceptions find their step by case name and by number counted from 1, so renaming
  // a case or inserting a step detaches them. The names also end up in gtest's test names:
  // letters, digits and underscores, no duplicates.
  static const std::vector<CoreCase> all{
      {"Start", 1024, 768, {}},
      {"StartWide", 1280, 720, {}},
      {"Down", 1024, 768, {DOWN}},
      {"DownTwice", 1024, 768, {DOWN, DOWN}},
      {"MovedAndResizedThenDown", 1024, 768, {DOWN, move(300, 200, 420, 333), DOWN}},
      {"WideAndTallKeepTheirProportions",
       1024,
       768,
       {DOWN, move(10, 10, 960, 300), move(40, 5, 260, 700), DOWN}},
      {"UpFromTheWindow", 1024, 768, {DOWN, UP}},
      {"UpTwice", 1024, 768, {DOWN, UP, UP}},
      {"UpWhileFullScreen", 1024, 768, {UP}},
      {"DownUpDown", 1024, 768, {DOWN, UP, DOWN}},
      {"KeypadArrows", 1024, 768, {KEYPAD_DOWN, KEYPAD_UP}},
      {"EscapeFromFullScreen", 800, 600, {ESCAPE}},
      {"EscapeFromTheWindow", 800, 600, {DOWN, ESCAPE}},
      {"ClosedByTheWindowManager", 800, 600, {CLOSE}},
  };
  return all;
}

}  // namespace

void PrintTo(const CoreCase& c, std::ostream* out) { *out << c.name; }

std::vector<CoreParam> coreCases(const std::vector<Platform>& platforms) {
  std::vector<CoreParam> all;
  for (const auto& p : platforms) {
    for (const auto& c : cases()) all.emplace_back(p, c);
  }
  return all;
}

std::string coreCaseName(const ::testing::TestParamInfo<CoreParam>& info) {
  return std::get<0>(info.param).name + "_" + std::get<1>(info.param).name;
}

void CoreTest::SetUp() { platform = std::get<0>(GetParam()); }

TEST_P(CoreTest, EachStepEndsAsAPersonExpects) {
  const CoreCase& c = std::get<1>(GetParam());
  const Expectations& expect = platform.expect;
  ASSERT_NO_FATAL_FAILURE(start(c.width, c.height));
  EXPECT_EQ(harness::expectedTitle(), harness::windowTitle(d, window));
  ASSERT_NO_FATAL_FAILURE(expectLook(expect.start, context(std::nullopt)));
  expectScene();
  bool full = true;  // the mode the program was last asked for
  int n = 0;
  for (const Step& step : c.steps) {
    SCOPED_TRACE("step " + std::to_string(++n));
    // Taken before the key or request goes out, because the new look may be judged against it and
    // UP reads the window's size from it.
    modes::Seen before = seen();
    // What this step ends in on this desktop: its kind's look, unless the
    // desktop has an exception for this very step.
    auto endsIn = [&](const modes::Look& kind) {
      for (const auto& e : expect.exceptions) {
        if (e.coreCase == c.name && e.step == n) return e.look;
      }
      return kind;
    };
    switch (step.action) {
      case Step::DOWN:
        ASSERT_NO_FATAL_FAILURE(key(step.keysym != 0 ? step.keysym : XK_Down));
        ASSERT_NO_FATAL_FAILURE(
            expectLook(endsIn(full ? expect.downFromFull : expect.downFromWindow),
                       context(Rect{25, 25, 500, 500}, before)));
        full = false;
        break;
      case Step::UP:
        // Only an Up that leaves the window notes its size, and before context() copies restored.
        // In UpTwice the first Up notes 500x500; the second finds full true and keeps that, where
        // the screen's size would otherwise replace it.
        if (!full) restored = {0, 0, before.client.width, before.client.height};
        ASSERT_NO_FATAL_FAILURE(key(step.keysym != 0 ? step.keysym : XK_Up));
        ASSERT_NO_FATAL_FAILURE(expectLook(endsIn(full ? expect.upWhileFull : expect.up),
                                           context(std::nullopt, before)));
        full = true;
        break;
      case Step::MOVE: {
        harness::moveResize(d, window, step.moveTo);
        // The manager moves its own frame: the corner asked for is that frame's.
        modes::Context moved = context(step.moveTo, before);
        moved.inset.reset();
        ASSERT_NO_FATAL_FAILURE(expectLook(endsIn(expect.moved), moved));
        break;
      }
      case Step::ESCAPE:
        ASSERT_NO_FATAL_FAILURE(key(XK_Escape));
        expectExitStatus(0);
        // Returns instead of breaking: the window has gone with the program, so the scene check
        // below the switch would have nothing to look at.
        return;
      case Step::CLOSE:
        screen->closeWindow(window);
        if (!expect.closeIgnored.empty()) {
          // The departure holds: the program runs on, and Escape still ends it.
          EXPECT_FALSE(demo->wait(milliseconds(2000)).has_value())
              << "closing ended the program, though " << expect.closeIgnored;
          ASSERT_NO_FATAL_FAILURE(key(XK_Escape));
        }
        expectExitStatus(0);
        return;
    }
    expectScene();
  }
}
