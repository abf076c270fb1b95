// Checks pictures against the program's icon: the same check the tests
// make of a window's icon, for the icon files made for Linux and the web.
//
//   shapes-icon-check [--size WxH] PNG...
//
// Prints, for each file, that it shows the icon or what it gets wrong (its
// alpha dropped, as readPng reads it). Exits with 0 when every file is the
// icon (WxH, if given), 1 when one is not, 2 when a file cannot be read or
// the usage is wrong.
#include <string>
#include <vector>

#include "harness/command.h"
#include "harness/icon.h"

int main(int argc, char** argv) {
  return harness::checkPictures(
      "shapes-icon-check", std::vector<std::string>(argv + 1, argv + argc), "the icon",
      [](const harness::Image& image) { return harness::iconMismatches(image); });
}
