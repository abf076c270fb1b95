// Checks screenshots against the scene, each at its own size: the same
// check the tests make of a window on the virtual desktop, for pictures
// taken anywhere else (a browser's canvas, say).
//
//   shapes-scene-check [--size WxH] PNG...
//
// Prints, for each file, that it shows the scene or the probes it gets
// wrong. Exits with 0 when every file shows the scene (at WxH, if given),
// 1 when one does not, 2 when a file cannot be read or the usage is wrong.
#include <cstdio>
#include <string>
#include <vector>

#include "harness/command.h"
#include "harness/scene.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  int width = 0;
  int height = 0;
  if (auto wrong = harness::takeSizeOption(args, width, height); !wrong.empty()) {
    std::fprintf(stderr, "shapes-scene-check: %s\n", wrong.c_str());
    return 2;
  }
  if (args.empty()) {
    std::fprintf(stderr, "usage: shapes-scene-check [--size WxH] PNG...\n");
    return 2;
  }
  return harness::checkPictures(
      "shapes-scene-check", args, width, height, "the scene",
      [](const harness::Image& image) { return harness::sceneMismatches(image); });
}
