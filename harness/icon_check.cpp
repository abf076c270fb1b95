// Checks pictures against the program's icon: the same check the tests
// make of a window's icon, for the icon files made for Linux and the web.
//
//   shapes-icon-check [--size WxH] PNG...
//
// Prints, for each file, that it is the icon or the probes it gets wrong
// (its alpha dropped, as readPng reads it). Exits with 0 when every file is
// the icon (WxH, if given), 1 when one is not, 2 when a file
// cannot be read or the usage is wrong.
#include <cstdio>
#include <string>
#include <vector>

#include "harness/command.h"
#include "harness/icon.h"
#include "harness/pixels.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  int width = 0;
  int height = 0;
  if (auto wrong = harness::takeSizeOption(args, width, height); !wrong.empty()) {
    std::fprintf(stderr, "shapes-icon-check: %s\n", wrong.c_str());
    return 2;
  }
  if (args.empty()) {
    std::fprintf(stderr, "usage: shapes-icon-check [--size WxH] PNG...\n");
    return 2;
  }
  int status = 0;
  for (const auto& path : args) {
    auto image = harness::readPng(path);
    if (!image) {
      std::fprintf(stderr, "shapes-icon-check: cannot read %s\n", path.c_str());
      return 2;
    }
    std::vector<std::string> wrong;
    if (width > 0 && (image->width != width || image->height != height)) {
      wrong.push_back(std::to_string(image->width) + "x" + std::to_string(image->height) +
                      ", expected " + std::to_string(width) + "x" + std::to_string(height));
    } else {
      wrong = harness::iconMismatches(*image);
    }
    if (wrong.empty()) {
      std::printf("%s: %dx%d, the icon\n", path.c_str(), image->width, image->height);
      continue;
    }
    status = 1;
    std::printf("%s: not the icon\n", path.c_str());
    for (const auto& w : wrong) std::printf("  %s\n", w.c_str());
  }
  return status;
}
