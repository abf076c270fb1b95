// Frame rate, start-up time and peak memory of a full-screen GLUT program
// against a reference, each run on a fresh virtual desktop, interleaved
// A B A B so that drift in the machine hits both alike.
//
//   shapes-bench [--size WxH] [--pairs N] [--seconds S] PROGRAM REFERENCE
//
// Frame rate: Mesa's own frame counter (GALLIUM_HUD, hidden), every half
// second, the first second left out. Start-up: from the start of the
// process to its first settled full-screen frame, the first whose pixels
// show what it draws at the screen's size (the scene; for the references
// their own content). Peak memory: VmHWM just before Escape ends it.
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "harness/harness.h"

using harness::milliseconds;
using Clock = std::chrono::steady_clock;

namespace {

struct Figures {
  double fps = 0;
  double startupMs = 0;
  double rssMiB = 0;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  if (n == 0) return 0;
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::vector<double> numbers(const std::string& text) {
  std::vector<double> values;
  std::istringstream in(text);
  double v = 0;
  while (in >> v) values.push_back(v);
  return values;
}

std::string base(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// What a program's settled frame shows: the references draw less than
// the scene.
harness::SceneContent contentOf(const std::string& program) {
  if (base(program) == "clear-swap") return harness::SceneContent::NOTHING;
  if (base(program) == "one-triangle") return harness::SceneContent::TRIANGLE;
  return harness::SceneContent::SCENE;
}

Figures measure(const std::string& program, int width, int height, int seconds) {
  harness::VirtualDesktop screen(width, height);
  Display* d = screen.display();
  harness::TempDir hud;
  auto env = screen.environment({"GALLIUM_HUD=fps", "GALLIUM_HUD_VISIBLE=false",
                                 "GALLIUM_HUD_PERIOD=0.5", "GALLIUM_HUD_DUMP_DIR=" + hud.path()});
  auto start = Clock::now();
  harness::Process child({program}, env);

  Window window = harness::waitForWindow(d, child, milliseconds(20000));
  if (window == 0) throw std::runtime_error(program + " opened no window");
  if (!harness::waitForSettledFrame(d, window, width, height, milliseconds(20000),
                                    contentOf(program))) {
    throw std::runtime_error(program + " showed no settled full-screen frame");
  }
  Figures f;
  f.startupMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();

  std::this_thread::sleep_for(std::chrono::seconds(seconds) + milliseconds(250));
  f.rssMiB = harness::peakRssKiB(child.pid()) / 1024.0;
  harness::tapKey(d, XK_Escape);
  if (!child.wait(milliseconds(20000))) throw std::runtime_error(program + " ignored Escape");

  std::vector<double> rates = numbers(harness::readFile(hud.file("fps")));
  if (rates.size() < 3) throw std::runtime_error(program + ": too few frame-rate samples");
  rates.erase(rates.begin(), rates.begin() + 2);  // the first second
  f.fps = median(rates);
  return f;
}

struct Spread {
  double median, min, max;
};
Spread spread(const std::vector<double>& v) {
  return {median(v), *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end())};
}

int run(int width, int height, int pairs, int seconds, const std::string& program,
        const std::string& reference) {
  std::printf("%dx%d, %d pairs, %d s of frames each\n\n", width, height, pairs, seconds);
  std::printf("%-5s %-14s %10s %12s %14s\n", "pair", "program", "fps", "startup ms",
              "peak RSS MiB");
  std::vector<Figures> a, b;
  for (int i = 0; i < pairs; ++i) {
    for (int side = 0; side < 2; ++side) {
      const std::string& p = side == 0 ? program : reference;
      Figures f = measure(p, width, height, seconds);
      (side == 0 ? a : b).push_back(f);
      std::printf("%-5d %-14s %10.1f %12.1f %14.1f\n", i + 1, base(p).c_str(), f.fps, f.startupMs,
                  f.rssMiB);
      std::fflush(stdout);
    }
  }

  struct Row {
    const char* name;
    double Figures::*field;
  };
  const Row rows[] = {{"fps", &Figures::fps},
                      {"startup ms", &Figures::startupMs},
                      {"peak RSS MiB", &Figures::rssMiB}};
  std::printf("\n%-13s %-26s %-26s %s\n", "figure", (base(program) + " median (min-max)").c_str(),
              (base(reference) + " median (min-max)").c_str(), "ratio median (min-max)");
  double ratios[3];
  int r = 0;
  for (const Row& row : rows) {
    std::vector<double> va, vb, ratio;
    for (int i = 0; i < pairs; ++i) {
      va.push_back(a[i].*row.field);
      vb.push_back(b[i].*row.field);
      ratio.push_back(a[i].*row.field / b[i].*row.field);
    }
    Spread sa = spread(va), sb = spread(vb), sr = spread(ratio);
    char ca[64], cb[64], cr[64];
    std::snprintf(ca, sizeof ca, "%.1f (%.1f-%.1f)", sa.median, sa.min, sa.max);
    std::snprintf(cb, sizeof cb, "%.1f (%.1f-%.1f)", sb.median, sb.min, sb.max);
    std::snprintf(cr, sizeof cr, "%.3f (%.3f-%.3f)", sr.median, sr.min, sr.max);
    std::printf("%-13s %-26s %-26s %s\n", row.name, ca, cb, cr);
    ratios[r++] = sr.median;
  }
  std::printf("\nfps_ratio %.3f startup_ratio %.3f rss_ratio %.3f\n", ratios[0], ratios[1],
              ratios[2]);
  return 0;
}

int usage() {
  std::fprintf(stderr,
               "usage: shapes-bench [--size WxH] [--pairs N] [--seconds S] PROGRAM REFERENCE\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int width = 1024, height = 768, pairs = 5, seconds = 4;
  std::vector<std::string> rest;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    bool hasValue = i + 1 < argc;
    if (arg == "--size" && hasValue) {
      if (!harness::parseSize(argv[++i], width, height)) return usage();
    } else if (arg == "--pairs" && hasValue) {
      if (!harness::parseCount(argv[++i], pairs)) return usage();
    } else if (arg == "--seconds" && hasValue) {
      if (!harness::parseCount(argv[++i], seconds)) return usage();
    } else {
      rest.push_back(arg);
    }
  }
  if (rest.size() != 2 || width <= 0 || height <= 0 || pairs < 1 || seconds < 2) return usage();
  try {
    return run(width, height, pairs, seconds, rest[0], rest[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "shapes-bench: %s\n", e.what());
    return 1;
  }
}
