// What the harness's commands (shapes-snapshot, shapes-scene-check,
// shapes-icon-check, shapes-hold-desktop) share: the --size option, and the
// picture checks' command line and loop over PNG and PPM files.
#ifndef SHAPES_HARNESS_COMMAND_H
#define SHAPES_HARNESS_COMMAND_H

#include <functional>
#include <string>
#include <vector>

#include "harness/pixels.h"

namespace harness {

// Reads "WxH" into `width` and `height`: decimal digits alone on each side
// (no sign, space or trailing text), both positive and within int. False,
// with both left as they were, for anything else.
bool parseSize(const std::string& text, int& width, int& height);

// Reads a positive count into `count`: decimal digits alone, within int.
// False, with `count` left as it was, for anything else.
bool parseCount(const std::string& text, int& count);

// Takes a leading "--size WxH" off `args` into `width` and `height` and
// returns an empty string, as it does when `args` does not start with
// --size. When --size has no value or one that parseSize refuses, returns
// why in one line, with all three left as they were.
std::string takeSizeOption(std::vector<std::string>& args, int& width, int& height);

// The picture checks' command line, "COMMAND [--size WxH] PICTURE...":
// judges each PNG or PPM file of `args` as `command` (its name, for messages) does, with
// `mismatches` giving what a picture gets wrong, each described. Prints for
// each file "PATH: WxH, shows WHAT"; or, when --size is given and the file
// is not that size, "PATH: WxH, expected WxH"; or "PATH: WxH, not WHAT, N
// wrong" and what is wrong, a line each. Returns 0 when every file shows
// `what`, 1 when one does not, and 2, after a line on standard error, when
// the usage is wrong or as soon as a file cannot be read.
int checkPictures(const std::string& command, std::vector<std::string> args,
                  const std::string& what,
                  const std::function<std::vector<std::string>(const Image&)>& mismatches);

}  // namespace harness

#endif
