// What the harness's commands (shapes-snapshot, shapes-scene-check,
// shapes-desktop) share of their command lines.
#ifndef SHAPES_DESKTOP_COMMAND_H
#define SHAPES_DESKTOP_COMMAND_H

#include <string>
#include <vector>

namespace desktop {

// Takes a leading "--size WxH" off `args` into `width` and `height`; false,
// with all three left as they were, when its value is not a positive size.
bool takeSizeOption(std::vector<std::string>& args, int& width, int& height);

}  // namespace desktop

#endif
