// What the program's icon looks like, whatever made it (the X11 program,
// Wine from the Windows program's resources, the PNGs for Linux and the
// web): a red triangle on the left, a light blue square on the right,
// black around them, on a square.
#ifndef SHAPES_HARNESS_ICON_H
#define SHAPES_HARNESS_ICON_H

#include <string>
#include <vector>

#include "harness/pixels.h"
#include "harness/window_queries.h"

namespace harness {

// The smallest side an icon is judged at: below it a pixel covers too much
// of a shape for the probes to tell the shapes apart.
inline constexpr int SMALLEST_ICON = 16;

// An icon as a picture: each pixel composited over white, so that a
// transparent pixel reads as none of the icon's colours.
Image iconPicture(const Icon& icon);

// The probes the picture gets wrong, each described, and whether it is
// square and at least SMALLEST_ICON pixels; empty when it is the program's icon.
std::vector<std::string> iconMismatches(const Image& image);

// Of a window's icons, those that are not the program's icon, each with
// what is wrong; and "no icon" when it has none.
std::vector<std::string> windowIconMismatches(Display* display, Window window);

}  // namespace harness

#endif
