// The harness itself: what it starts, it ends, even when the test that
// started it is killed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

// After gtest: Xlib's macros (None, Bool) clash with its names.
#include <X11/Xatom.h>

#include "desktop/desktop.h"
#include "desktop/x11.h"

namespace {

using desktop::milliseconds;

// Gone, or a zombie that no longer runs.
bool ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pidField, name, state;
  if (!(stat >> pidField >> name >> state)) return true;
  return state == "Z" || state == "X";
}

// Tests run side by side, and another test's X server may take a display
// number as soon as it is free: a server is told apart by a mark on its
// root window.
const std::string MARK = "desktop-test-" + std::to_string(getpid());

// Puts the mark on the root window of the X server at `name`.
bool markServer(const std::string& name) {
  Display* d = XOpenDisplay(name.c_str());
  if (d == nullptr) return false;
  XChangeProperty(d, DefaultRootWindow(d), desktop::atom(d, "SHAPES_TEST_MARK"), XA_STRING, 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(MARK.data()),
                  static_cast<int>(MARK.size()));
  XCloseDisplay(d);
  return true;
}

// Whether the X server that carries the mark still answers at `name`.
bool markedServerUp(const std::string& name) {
  Display* d = XOpenDisplay(name.c_str());
  if (d == nullptr) return false;
  bool marked = desktop::textProperty(d, DefaultRootWindow(d), desktop::atom(d, "SHAPES_TEST_MARK"),
                                      XA_STRING) == MARK;
  XCloseDisplay(d);
  return marked;
}

TEST(DesktopTest, ServersAndChildrenDieWithTheProcessThatStartedThem) {
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  pid_t owner = fork();
  ASSERT_GE(owner, 0);
  if (owner == 0) {
    // Stands in for a test that is killed half-way, by a time-out say.
    close(fds[0]);
    desktop::Desktop screen(320, 240);
    desktop::Process child({"sleep", "600"}, screen.environment());
    std::string report = screen.displayName() + " " + std::to_string(child.pid()) + "\n";
    if (write(fds[1], report.data(), report.size()) < 0) _exit(2);
    pause();
    _exit(0);
  }
  close(fds[1]);
  char buffer[64] = {};
  ssize_t n = read(fds[0], buffer, sizeof buffer - 1);
  close(fds[0]);
  ASSERT_GT(n, 0) << "the owner did not start its desktop";
  char name[32] = {};
  int childPid = 0;
  ASSERT_EQ(2, std::sscanf(buffer, "%31s %d", name, &childPid));

  ASSERT_TRUE(markServer(name)) << "the desktop was not up";
  ASSERT_TRUE(markedServerUp(name));

  kill(owner, SIGKILL);
  waitpid(owner, nullptr, 0);

  EXPECT_TRUE(desktop::waitUntil([&] { return ended(childPid); }, milliseconds(5000)))
      << "the child outlived its owner";
  EXPECT_TRUE(desktop::waitUntil([&] { return !markedServerUp(name); }, milliseconds(5000)))
      << "the X server outlived its owner";
}

TEST(DesktopTest, EndsWhatItStartedWhenItGoes) {
  pid_t childPid = 0;
  std::string name;
  {
    desktop::Desktop screen(320, 240);
    name = screen.displayName();
    ASSERT_TRUE(markServer(name));
    ASSERT_TRUE(markedServerUp(name));
    desktop::Process child({"sleep", "600"}, screen.environment());
    childPid = child.pid();
    ASSERT_TRUE(child.running());
  }
  EXPECT_TRUE(ended(childPid));
  EXPECT_FALSE(markedServerUp(name)) << "the X server is still up";
}

// The processes whose environment holds `entry`.
std::vector<std::string> processesWith(const std::string& entry) {
  std::vector<std::string> found;
  for (const auto& p : std::filesystem::directory_iterator("/proc")) {
    std::string environ = desktop::readFile(p.path().string() + "/environ");
    for (size_t at = 0; at < environ.size(); at = environ.find('\0', at) + 1) {
      if (environ.compare(at, entry.size() + 1, entry + '\0') == 0) {
        found.push_back(p.path().filename().string() + " " +
                        desktop::readFile(p.path().string() + "/comm"));
      }
      if (environ.find('\0', at) == std::string::npos) break;
    }
  }
  return found;
}

// A compositor's Xwayland and session bus are its children: they go with it.
TEST(DesktopTest, EndsTheWindowManagersWholeSession) {
  std::string entry;
  {
    desktop::Desktop screen(320, 240, "mutter-wayland");
    entry = "XDG_RUNTIME_DIR=" + screen.runtimeDir();
    EXPECT_LE(3u, processesWith(entry).size()) << "dbus-run-session, its bus, mutter, Xwayland";
  }
  EXPECT_TRUE(desktop::waitUntil([&] { return processesWith(entry).empty(); }, milliseconds(5000)))
      << "still running: " << ::testing::PrintToString(processesWith(entry));
}

TEST(DesktopTest, RefusesAWindowManagerItDoesNotKnow) {
  EXPECT_THROW(desktop::Desktop(320, 240, "no-such-manager"), std::invalid_argument);
}

// Resident memory counts every page the process has touched, at once; a
// process that is not there has no figure.
TEST(DesktopTest, ResidentMemoryCountsTouchedPages) {
  const long before = desktop::residentKiB(getpid());
  ASSERT_GT(before, 0);
  std::vector<char> block(32 << 20);
  std::fill(block.begin(), block.end(), 1);
  EXPECT_GE(desktop::residentKiB(getpid()) - before, 32 << 10);
  EXPECT_EQ(1, block.back());
  EXPECT_EQ(-1, desktop::residentKiB(-1));
}

// A PNG written and read back gives the same pixels; what is not a PNG
// reads as nothing.
TEST(DesktopTest, PngRoundTripAndWhatIsNotOne) {
  desktop::TempDir files;
  desktop::Image image;
  image.width = 3;
  image.height = 2;
  image.pixels = {0xff0000, 0x8080ff, 0x000000, 0x010203, 0xfefdfc, 0x00ff00};
  ASSERT_TRUE(desktop::writePng(files.file("a.png"), image));
  auto back = desktop::readPng(files.file("a.png"));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(3, back->width);
  EXPECT_EQ(2, back->height);
  EXPECT_EQ(image.pixels, back->pixels);

  std::ofstream(files.file("b.png")) << "not a picture";
  EXPECT_FALSE(desktop::readPng(files.file("b.png")).has_value());
  EXPECT_FALSE(desktop::readPng(files.file("missing.png")).has_value());
}

}  // namespace
