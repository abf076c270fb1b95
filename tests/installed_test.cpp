// The program as its Debian package installs it: `shapes-demo` found on
// PATH, through the core case that goes through most of what a person
// does (up full screen with its title and the scene, Down, Escape); and
// started from its desktop entry, as a menu starts it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "harness/harness.h"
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

// The installed desktop entry: SHAPES_DESKTOP_ENTRY, else where the package puts it.
std::string desktopEntry() {
  const char* path = std::getenv("SHAPES_DESKTOP_ENTRY");
  return path != nullptr ? path : "/usr/share/applications/org.example.shapesdemo.desktop";
}

// The value of `key` in the entry at `path`; empty when it has none.
std::string entryValue(const std::string& path, const std::string& key) {
  std::ifstream entry(path);
  for (std::string line; std::getline(entry, line);) {
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return "";
}

// `gio launch` starts the program the entry names, and its window's class
// is the one the entry gives desktops to match it by.
TEST(DesktopEntryTest, StartsTheProgramWhoseWindowHasItsClass) {
  const std::string wmClass = entryValue(desktopEntry(), "StartupWMClass");
  ASSERT_FALSE(wmClass.empty()) << desktopEntry() << " names no StartupWMClass";
  harness::VirtualDesktop screen(800, 600, "openbox");
  Display* d = screen.display();
  harness::TempDir files;
  // gio hands the program on and ends; the keeper ends the program with the test.
  harness::Process launcher({"gio", "launch", desktopEntry()}, screen.environment({}),
                            {files.file("out"), files.file("err")});
  auto window = harness::waitForWindow(
      d, harness::expectedTitle(), [] { return true; }, DEADLINE);
  ASSERT_TRUE(window.has_value()) << "no window; gio said: "
                                  << harness::readFile(files.file("err"));
  ASSERT_TRUE(
      harness::waitUntil([&] { return harness::windowClass(d, *window).has_value(); }, DEADLINE))
      << "the window has no WM_CLASS";
  EXPECT_EQ(wmClass, harness::windowClass(d, *window)->className);
}

}  // namespace
