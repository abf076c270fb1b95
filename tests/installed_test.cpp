// The program as its Debian package installs it: `shapes-demo` found on
// PATH, through the core case that goes through most of what a person
// does (up full screen with its title and the scene, Down, Escape).
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "support/core.h"
#include "support/demo.h"

namespace {

std::vector<CoreParam> oneCase(const Platform& platform, const std::string& name) {
  std::vector<CoreParam> one;
  for (const auto& c : coreCases({platform})) {
    if (std::get<1>(c).name == name) one.push_back(c);
  }
  return one;
}

Platform installed() {
  Platform p;
  p.name = "Installed";
  p.launch.command = {"shapes-demo"};
  return p;
}

INSTANTIATE_TEST_SUITE_P(Installed, CoreTest,
                         ::testing::ValuesIn(oneCase(installed(), "EscapeFromTheWindow")),
                         coreCaseName);

}  // namespace
