// The end-to-end cases every platform runs: the program started as a
// person starts it, on a desktop of its own, driven only by keys and by
// the window manager, judged by what the screen shows, what it printed and
// how it ended. A test binary runs them on its own platforms:
//   INSTANTIATE_TEST_SUITE_P(Name, CoreTest, ::testing::ValuesIn(coreCases({platform})),
//                            coreCaseName);
#ifndef SHAPES_TESTS_SUPPORT_CORE_H
#define SHAPES_TESTS_SUPPORT_CORE_H

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "harness/harness.h"
#include "support/demo.h"

// One thing a person does, and what must follow: DOWN and UP end in their
// mode with the scene, MOVE in the frame and size asked for with the
// scene, ESCAPE and CLOSE in the program's end with status 0.
struct Step {
  enum Action { DOWN, UP, MOVE, ESCAPE, CLOSE } action;
  harness::Rect moveTo;      // for MOVE: the frame's corner and the client's size
  unsigned long keysym = 0;  // for DOWN and UP: the key, when not the arrow's
};

// A screen, and what a person does once the program is up full screen
// with its title and the scene.
struct CoreCase {
  std::string name;
  int width;
  int height;
  std::vector<Step> steps;
};

using CoreParam = std::tuple<Platform, CoreCase>;
void PrintTo(const CoreCase& c, std::ostream* out);

class CoreTest : public DemoTest, public ::testing::WithParamInterface<CoreParam> {
 protected:
  void SetUp() override;
};

// Every core case on each of `platforms`.
std::vector<CoreParam> coreCases(const std::vector<Platform>& platforms);
// "Platform_Case", for gtest.
std::string coreCaseName(const ::testing::TestParamInfo<CoreParam>& info);

#endif
