#include "support/identity.h"

#include <unistd.h>

#include <cstdlib>
#include <set>

#include "harness/icon.h"

namespace {

// The class the desktop entry names (StartupWMClass), from
// SHAPES_EXPECTED_WM_CLASS, which ctest sets, written apart from the program.
std::string expectedClass() {
  const char* name = std::getenv("SHAPES_EXPECTED_WM_CLASS");
  return name != nullptr ? name : "";
}

}  // namespace

void PrintTo(const IdentityCase& c, std::ostream* out) { *out << c.name; }

std::vector<IdentityParam> identityCases(const std::vector<Platform>& platforms) {
  const std::vector<IdentityCase> cases{
      {"AsBuilt", "", "", "shapes-demo"},
      {"Renamed", "", "renamed-demo", "renamed-demo"},
      {"ResourceName", "chosen-name", "", "chosen-name"},
      {"ResourceNameOverRenamed", "chosen-name", "renamed-demo", "chosen-name"},
  };
  std::vector<IdentityParam> all;
  for (const auto& p : platforms) {
    for (const auto& c : cases) all.emplace_back(p, c);
  }
  return all;
}

std::string identityCaseName(const ::testing::TestParamInfo<IdentityParam>& info) {
  return std::get<0>(info.param).name + "_" + std::get<1>(info.param).name;
}

// The class follows how the program was started; the icon, process and
// machine are the same whatever the window manager, or with none.
TEST_P(IdentityTest, NamesTheWindowAndGivesItsIconProcessAndMachine) {
  const IdentityCase& c = std::get<1>(GetParam());
  platform = std::get<0>(GetParam());
  platform.launch.env.push_back("RESOURCE_NAME=" + c.resourceName);
  if (!c.startedAs.empty()) {
    const std::string link = files.file(c.startedAs);
    ASSERT_EQ(0, symlink(platform.launch.command.at(0).c_str(), link.c_str()));
    platform.launch.command.at(0) = link;
  }
  ASSERT_NO_FATAL_FAILURE(start(800, 600));
  ASSERT_FALSE(expectedClass().empty()) << "SHAPES_EXPECTED_WM_CLASS is not set";
  // The program sets them just after GLUT shows the window with its title.
  const unsigned long pid = static_cast<unsigned long>(demo->pid());
  harness::waitUntil(
      [&] {
        return harness::windowClass(d, window) &&
               harness::windowIconMismatches(d, window).empty() &&
               harness::windowPid(d, window) == pid && !harness::clientMachine(d, window).empty();
      },
      scaled(DEADLINE));

  auto names = harness::windowClass(d, window);
  ASSERT_TRUE(names.has_value()) << "the window has no WM_CLASS";
  EXPECT_EQ(c.instance, names->instance);
  EXPECT_EQ(expectedClass(), names->className);

  EXPECT_EQ(std::vector<std::string>{}, harness::windowIconMismatches(d, window));
  std::set<int> sizes;
  for (const auto& one : harness::windowIcons(d, window)) sizes.insert(one.width);
  EXPECT_TRUE(sizes.count(16) == 1 && sizes.count(128) == 1 && sizes.size() >= 3)
      << "icon sizes: " << ::testing::PrintToString(sizes);

  EXPECT_EQ(pid, harness::windowPid(d, window));
  char host[256] = {};
  ASSERT_EQ(0, gethostname(host, sizeof host - 1));
  EXPECT_EQ(std::string(host), harness::clientMachine(d, window));
}
