// The harness itself: what it starts, it ends, even when the test that
// started it is killed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

// After gtest: Xlib's macros (None, Bool) clash with its names.
#include "desktop/desktop.h"

namespace {

using desktop::milliseconds;

// Gone, or a zombie that no longer runs.
bool ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pidField, name, state;
  if (!(stat >> pidField >> name >> state)) return true;
  return state == "Z" || state == "X";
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

  Display* before = XOpenDisplay(name);
  ASSERT_NE(nullptr, before) << "the desktop was not up";
  XCloseDisplay(before);

  kill(owner, SIGKILL);
  waitpid(owner, nullptr, 0);

  EXPECT_TRUE(desktop::waitUntil([&] { return ended(childPid); }, milliseconds(5000)))
      << "the child outlived its owner";
  EXPECT_TRUE(desktop::waitUntil(
      [&] {
        Display* d = XOpenDisplay(name);
        if (d != nullptr) XCloseDisplay(d);
        return d == nullptr;
      },
      milliseconds(5000)))
      << "the X server outlived its owner";
}

TEST(DesktopTest, EndsWhatItStartedWhenItGoes) {
  pid_t childPid = 0;
  std::string name;
  {
    desktop::Desktop screen(320, 240);
    name = screen.displayName();
    desktop::Process child({"sleep", "600"}, screen.environment());
    childPid = child.pid();
    ASSERT_TRUE(child.running());
  }
  EXPECT_TRUE(ended(childPid));
  Display* d = XOpenDisplay(name.c_str());
  EXPECT_EQ(nullptr, d) << "the X server is still up";
  if (d != nullptr) XCloseDisplay(d);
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
