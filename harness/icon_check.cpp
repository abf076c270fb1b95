// Checks pictures against the program's icon: the same check the tests
// make of a window's icon, for the icon files made for Linux and the web.
//
//   shapes-icon-check [--size WxH] PNG...
//
// Prints, for each file, that it shows the icon or what it gets wrong (its
// alpha dropped, as readPng reads it). Exits with 0 when every file is the
// icon (WxH, if given), 1 when one is not, 2 when a file cannot be read or
// the usage is wrong.
#include <cstdio>
#include <string>
#include <vector>

#include "harness/command.h"
#include "harness/icon.h"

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
  return harness::checkPictures(
      "shapes-icon-check", args, width, height, "the icon",
      [](const harness::Image& image) { return harness::iconMismatches(image); });
}
