// Runs the demo on a virtual desktop, saves a screenshot of its first
// settled full-screen frame (the first that shows the scene at the screen's
// size), ends it with the Escape key and reports its exit status.
//
//   shapes-snapshot [--size WxH] PNG PROGRAM [ARGUMENT...]
//
// Prints the screenshot's path and the program's exit status; exits with
// the program's status, or 1 when it could not be driven.
#include <X11/keysym.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "harness/command.h"
#include "harness/harness.h"

using harness::milliseconds;

namespace {

int fail(const std::string& why) {
  std::fprintf(stderr, "shapes-snapshot: %s\n", why.c_str());
  return 1;
}

int run(int width, int height, const std::string& png, const std::vector<std::string>& program) {
  harness::VirtualDesktop screen(width, height);
  Display* d = screen.display();
  harness::Process child(program, screen.environment());

  Window window = harness::waitForWindow(d, child, milliseconds(20000));
  if (window == 0) return fail("the program opened no window");
  auto image = harness::waitForSettledFrame(d, window, width, height, milliseconds(20000));
  if (!image) return fail("no full-screen frame showed the scene");
  if (!harness::writePng(png, *image)) return fail("cannot write " + png);
  std::printf("screenshot: %s\n", png.c_str());

  harness::tapKey(d, XK_Escape);
  auto status = child.wait(milliseconds(20000));
  if (!status) return fail("the program did not end on Escape");
  std::printf("exit status: %s\n", harness::describeStatus(*status).c_str());
  std::fflush(stdout);
  return WIFEXITED(*status) ? WEXITSTATUS(*status) : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  int width = 1024;
  int height = 768;
  if (auto wrong = harness::takeSizeOption(args, width, height); !wrong.empty()) return fail(wrong);
  if (args.size() < 2) return fail("usage: shapes-snapshot [--size WxH] PNG PROGRAM [ARGUMENT...]");
  try {
    return run(width, height, args[0], std::vector<std::string>(args.begin() + 1, args.end()));
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}
