// What one poll of the wait for a settled frame costs the harness, with the
// program running full screen: reading the probes' pixels, as a poll does,
// against reading and checking the whole frame, as every poll did before
// and as the wait still does once, to confirm.
//
//   shapes-poll-cost [--size WxH] [--polls N] PROGRAM
//
// Prints the median and the spread of each, in microseconds, over N polls
// of each, taken in turn.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "harness/harness.h"

using harness::milliseconds;
using Clock = std::chrono::steady_clock;

namespace {

// Microseconds that `look` takes; fails when it does not find the scene.
template <typename Look>
double timed(Look look) {
  auto start = Clock::now();
  bool right = look();
  double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
  if (!right) throw std::runtime_error("the frame did not show the scene");
  return us;
}

void print(const char* what, std::vector<double> us) {
  std::sort(us.begin(), us.end());
  std::printf("%-34s %10.0f %10.0f %10.0f\n", what, us[us.size() / 2], us.front(), us.back());
}

int run(int width, int height, int polls, const std::string& program) {
  harness::VirtualDesktop screen(width, height);
  Display* d = screen.display();
  harness::Process child({program}, screen.environment());
  Window window = harness::waitForWindow(d, child, milliseconds(20000));
  if (window == 0) throw std::runtime_error(program + " opened no window");
  if (!harness::waitForSettledFrame(d, window, width, height, milliseconds(20000))) {
    throw std::runtime_error(program + " showed no settled full-screen frame");
  }
  std::vector<double> probes, whole;
  for (int i = 0; i < polls; ++i) {
    probes.push_back(
        timed([&] { return harness::probeMismatches(d, window, width, height).empty(); }));
    whole.push_back(timed([&] {
      auto image = harness::grab(d, window);
      return image && harness::sceneMismatches(*image).empty();
    }));
  }
  std::printf("%dx%d, %d polls of each, microseconds\n", width, height, polls);
  std::printf("%-34s %10s %10s %10s\n", "look", "median", "min", "max");
  print("the probes' pixels (a poll)", probes);
  print("the whole frame (the confirmation)", whole);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int width = 1024, height = 768, polls = 200;
  std::vector<std::string> rest;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--size" && i + 1 < argc) {
      if (!harness::parseSize(argv[++i], width, height)) width = 0;
    } else if (arg == "--polls" && i + 1 < argc) {
      if (!harness::parseCount(argv[++i], polls)) polls = 0;
    } else {
      rest.push_back(arg);
    }
  }
  if (rest.size() != 1 || width <= 0 || height <= 0 || polls < 1) {
    std::fprintf(stderr, "usage: shapes-poll-cost [--size WxH] [--polls N] PROGRAM\n");
    return 2;
  }
  try {
    return run(width, height, polls, rest[0]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "shapes-poll-cost: %s\n", e.what());
    return 1;
  }
}
