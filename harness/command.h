// What the harness's commands (shapes-snapshot, shapes-scene-check,
// shapes-icon-check, shapes-hold-desktop) share of their command lines.
#ifndef SHAPES_HARNESS_COMMAND_H
#define SHAPES_HARNESS_COMMAND_H

#include <string>
#include <vector>

namespace harness {

// Reads "WxH" into `width` and `height`: decimal digits alone on each side
// (no sign, space or trailing text), both positive and within int. False,
// with both left as they were, for anything else.
bool parseSize(const std::string& text, int& width, int& height);

// Takes a leading "--size WxH" off `args` into `width` and `height` and
// returns an empty string, as it does when `args` does not start with
// --size. When --size has no value or one that parseSize refuses, returns
// why in one line, with all three left as they were.
std::string takeSizeOption(std::vector<std::string>& args, int& width, int& height);

}  // namespace harness

#endif
