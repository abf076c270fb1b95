// What a desktop knows the program's window by on X11: its class, which
// follows RESOURCE_NAME and the name the program is started by, its icon,
// judged by its pixels, and its process and machine. A test binary runs
// the cases on its own platforms:
//   INSTANTIATE_TEST_SUITE_P(Name, IdentityTest,
//                            ::testing::ValuesIn(identityCases({platform})), identityCaseName);
#ifndef SHAPES_TESTS_SUPPORT_IDENTITY_H
#define SHAPES_TESTS_SUPPORT_IDENTITY_H

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "support/demo.h"

// How the program is started, and the instance name its window must have.
struct IdentityCase {
  std::string name;
  std::string resourceName;  // RESOURCE_NAME; empty: set empty, as if unset
  std::string startedAs;     // the name of a link it is started through; empty: as built
  std::string instance;
};

using IdentityParam = std::tuple<Platform, IdentityCase>;
void PrintTo(const IdentityCase& c, std::ostream* out);

class IdentityTest : public DemoTest, public ::testing::WithParamInterface<IdentityParam> {};

// Every identity case on each of `platforms`.
std::vector<IdentityParam> identityCases(const std::vector<Platform>& platforms);
// "Platform_Case", for gtest.
std::string identityCaseName(const ::testing::TestParamInfo<IdentityParam>& info);

#endif
