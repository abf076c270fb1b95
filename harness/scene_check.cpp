// Checks screenshots against the scene, each at its own size: the same
// check the tests make of a window on the virtual desktop, for pictures
// taken anywhere else (a browser's canvas, a booted guest's screen as QEMU
// writes it), PNG or PPM files.
//
//   shapes-scene-check [--size WxH] PICTURE...
//   shapes-scene-check --scene
//
// Prints, for each file, that it shows the scene or the probes it gets
// wrong. Exits with 0 when every file shows the scene (at WxH, if given),
// 1 when one does not, 2 when a file cannot be read or the usage is wrong.
// With --scene it prints instead the scene it checks against, as JSON
// (harness::sceneJson), for pages that draw it again.
#include <cstdio>
#include <string>
#include <vector>

#include "harness/command.h"
#include "harness/scene.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--scene") {
    std::printf("%s\n", harness::sceneJson().c_str());
    return 0;
  }
  return harness::checkPictures(
      "shapes-scene-check", std::vector<std::string>(argv + 1, argv + argc), "the scene",
      [](const harness::Image& image) { return harness::sceneMismatches(image); });
}
