// What a correct frame looks like: the points, in window pixels, where the
// projection must put the triangle, the square and the black around them.
#ifndef SHAPES_TESTS_SUPPORT_SCENE_H
#define SHAPES_TESTS_SUPPORT_SCENE_H

#include <string>
#include <vector>

#include "desktop/desktop.h"

namespace scene {

inline constexpr char TITLE[] = "Tavirel OpenGL Quarnish; Kestrovan";

inline const desktop::Rgb RED{255, 0, 0};
inline const desktop::Rgb LIGHT_BLUE{128, 128, 255};
inline const desktop::Rgb BLACK{0, 0, 0};

struct Probe {
  std::string name;
  int x;  // window pixel, from the left
  int y;  // window pixel, from the top
  desktop::Rgb expected;
};

// Points inside each shape (centre, near every corner and edge), just
// outside each edge and corner, between the shapes and at the window's
// corners, for a window of `width` by `height` (height at least 100);
// points that fall outside the window are left out.
// `margin` is how far, in pixels, the near points stay from an edge.
std::vector<Probe> probes(int width, int height, double margin = 3.0);

// The probes the image gets wrong, each described; empty when all hold
// within `tolerance` per channel.
std::vector<std::string> mismatches(const desktop::Image& image, int tolerance = 3);

// What the screen shows of `window` against the scene at its current size:
// the probes it gets wrong, or why it could not be read. Empty when right.
std::vector<std::string> checkOnScreen(Display* display, Window window);

// The window after Down: a 500x500 client, its frame's corner at (25, 25).
bool isFixedWindow(Display* display, Window window);
// Full screen, covering a `width` by `height` screen.
bool isFullScreenOf(Display* display, Window window, int width, int height);

// Where an eye-space point at the shapes' depth lands in the window.
struct Pixel {
  double x;
  double y;
};
Pixel project(double eyeX, double eyeY, int width, int height);

std::string toString(const desktop::Rgb& c);

}  // namespace scene

#endif
