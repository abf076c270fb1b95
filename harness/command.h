// What the harness's commands (shapes-snapshot, shapes-scene-check,
// shapes-hold-desktop) share of their command lines.
#ifndef SHAPES_HARNESS_COMMAND_H
#define SHAPES_HARNESS_COMMAND_H

#include <string>
#include <vector>

namespace harness {

// Takes a leading "--size WxH" off `args` into `width` and `height`; false,
// with all three left as they were, when its value is not a positive size.
bool takeSizeOption(std::vector<std::string>& args, int& width, int& height);

}  // namespace harness

#endif
