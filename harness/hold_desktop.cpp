// Holds a virtual desktop open for a program that is not C++ (the browser
// tests), so that it gets the same X server, window manager and clean-up
// as every other test:
//
//   shapes-hold-desktop [--size WxH] [MANAGER]
//
// Starts the desktop (1024x768 with openbox unless asked otherwise), prints
// the environment a program needs to run on it, one NAME=VALUE a line, then
// an empty line, and keeps it until its standard input closes or it gets
// SIGTERM or SIGINT. Whatever it started ends with it, even when it is
// killed. Exits 0, or 1 with one line when the desktop cannot be started.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "harness/command.h"
#include "harness/harness.h"

namespace {

int fail(const std::string& why) {
  std::fprintf(stderr, "shapes-hold-desktop: %s\n", why.c_str());
  return 1;
}

// Does nothing: its arrival interrupts the wait on standard input.
void interrupt(int) {}

// Returns once standard input has closed, or a signal has come.
void waitForTheEnd() {
  struct sigaction action {};
  action.sa_handler = interrupt;  // no SA_RESTART: read() returns on the signal
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  char buffer[256];
  while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  int width = 1024;
  int height = 768;
  if (auto wrong = harness::takeSizeOption(args, width, height); !wrong.empty()) return fail(wrong);
  if (args.size() > 1) return fail("usage: shapes-hold-desktop [--size WxH] [MANAGER]");
  try {
    harness::VirtualDesktop screen(width, height, args.empty() ? "openbox" : args[0]);
    for (const auto& line : screen.environment()) std::printf("%s\n", line.c_str());
    std::printf("\n");
    std::fflush(stdout);
    waitForTheEnd();
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  return 0;
}
