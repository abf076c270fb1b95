#include "support/core.h"

#include <X11/keysym.h>

namespace {

using desktop::Rect;

const Step DOWN{Step::DOWN, {}};
const Step UP{Step::UP, {}};
// The keypad's arrows (without Num Lock) are the same keys to GLUT.
const Step KEYPAD_DOWN{Step::DOWN, {}, XK_KP_Down};
const Step KEYPAD_UP{Step::UP, {}, XK_KP_Up};
const Step ESCAPE{Step::ESCAPE, {}};
const Step CLOSE{Step::CLOSE, {}};
Step move(int x, int y, int width, int height) { return {Step::MOVE, {x, y, width, height}}; }

const std::vector<CoreCase>& cases() {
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
  ASSERT_NO_FATAL_FAILURE(start(c.width, c.height));
  EXPECT_EQ("Tavirel OpenGL Quarnish; Kestrovan", desktop::windowTitle(d, window));
  ASSERT_NO_FATAL_FAILURE(expectFull());
  expectScene();
  int n = 0;
  for (const Step& step : c.steps) {
    SCOPED_TRACE("step " + std::to_string(++n));
    switch (step.action) {
      case Step::DOWN:
        ASSERT_NO_FATAL_FAILURE(key(step.keysym != 0 ? step.keysym : XK_Down));
        ASSERT_NO_FATAL_FAILURE(expectWindowed());
        break;
      case Step::UP:
        ASSERT_NO_FATAL_FAILURE(key(step.keysym != 0 ? step.keysym : XK_Up));
        ASSERT_NO_FATAL_FAILURE(expectFull());
        break;
      case Step::MOVE: {
        desktop::moveResize(d, window, step.moveTo);
        const Rect& to = step.moveTo;
        ASSERT_NO_FATAL_FAILURE(expectState(
            [&] {
              return frame().x == to.x && frame().y == to.y && client().width == to.width &&
                     client().height == to.height;
            },
            "moved to " + desktop::toString(to)));
        break;
      }
      case Step::ESCAPE:
        ASSERT_NO_FATAL_FAILURE(key(XK_Escape));
        expectExitStatus(0);
        return;
      case Step::CLOSE:
        desktop::closeWindow(d, window);
        expectExitStatus(0);
        return;
    }
    expectScene();
  }
}
