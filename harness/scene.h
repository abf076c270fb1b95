// What a correct frame looks like: the points, in window pixels, where the
// projection must put the triangle, the square and the black around them;
// and the wait for the first frame that shows it.
#ifndef SHAPES_HARNESS_SCENE_H
#define SHAPES_HARNESS_SCENE_H

#include <X11/Xlib.h>

#include <optional>
#include <string>
#include <vector>

#include "harness/pixels.h"
#include "harness/process.h"

namespace harness {

// The title the tests expect the program's window to have, from
// SHAPES_EXPECTED_TITLE, which ctest sets for every test; throws
// std::runtime_error when it is not set.
std::string expectedTitle();

inline const Rgb RED{255, 0, 0};
inline const Rgb LIGHT_BLUE{128, 128, 255};
inline const Rgb BLACK{0, 0, 0};

// What a frame is meant to show: the whole scene, or for a reference
// program only the triangle, or nothing but black.
enum class SceneContent { SCENE, TRIANGLE, NOTHING };

// A point in eye space, in the plane the shapes sit in.
struct EyePoint {
  double x;
  double y;
};

// One of the scene's shapes: its corners around its own origin, the
// translation that places it, and its colour.
struct SceneShape {
  std::string name;
  EyePoint offset;
  std::vector<EyePoint> corners;
  Rgb colour;
};

// The scene the program draws, as the tests know it: a perspective of
// `fieldOfView` degrees (vertical) with its near and far planes, and the
// shapes, both at z = -depth. The probes are placed by these numbers.
struct SceneModel {
  double fieldOfView;
  double nearPlane;
  double farPlane;
  double depth;
  std::vector<SceneShape> shapes;
};
const SceneModel& sceneModel();

// sceneModel() as a JSON object, for what draws the scene outside the
// program (the benchmark's reference page): fieldOfView, near, far, depth
// and shapes, each with name, offset [x, y], corners [[x, y], ...] and
// colour [r, g, b] in 0..1.
std::string sceneJson();

struct Probe {
  std::string name;
  int x;  // window pixel, from the left
  int y;  // window pixel, from the top
  Rgb expected;
};

// Points inside each shape (centre, near every corner and edge), just
// outside each edge and corner, between the shapes and at the window's
// corners, for a window of `width` by `height` (height at least 100);
// points that fall outside the window are left out. A shape that
// `content` leaves out is expected black where it would be.
// `margin` is how far, in pixels, the near points stay from an edge.
std::vector<Probe> sceneProbes(int width, int height, double margin = 3.0,
                               SceneContent content = SceneContent::SCENE);

// How far each channel read with `bits` may lie from the scene's colour:
// one step of the channel, as the colour was stored, and 2 for the
// roundings on the way (the expected colour's own and the reader's).
Rgb tolerance(const Rgb& bits);

// The probes the image gets wrong, each described; empty when all hold
// within the tolerance of the image's channel bits.
std::vector<std::string> sceneMismatches(const Image& image,
                                         SceneContent content = SceneContent::SCENE);

// The probes that `window`'s pixels get wrong for a `width` by `height`
// frame showing `content`, within the tolerance of the window's channel
// bits, reading only the probes' pixels rather than the whole frame: the
// cheap look a poll takes. Pixels that cannot be read count as wrong.
std::vector<std::string> probeMismatches(Display* display, Window window, int width, int height,
                                         SceneContent content = SceneContent::SCENE);

// What the screen shows of `window` against the scene at its current size:
// the probes it gets wrong, or why it could not be read. Empty when right.
std::vector<std::string> checkSceneOnScreen(Display* display, Window window);

// Where a picture of a whole screen (a booted guest's, read through QEMU's
// monitor) shows the program's frame: the rectangle that the scene's
// colours fill around a point of the triangle's colour, as far as they go
// along its row and its column, taken when the scene check holds on that
// part of the picture. None when no part shows the scene, and so when the
// frame borders on more of the scene's black (a black panel beside it).
std::optional<Rect> sceneIn(const Image& screen);

// The first settled frame of `window` once it is full screen on a `width`
// by `height` screen: the first one whose pixels show `content` at that
// size. Empty if none comes within `timeout`.
std::optional<Image> waitForSettledFrame(Display* display, Window window, int width, int height,
                                         milliseconds timeout,
                                         SceneContent content = SceneContent::SCENE);

// Where an eye-space point at the shapes' depth lands in the window.
struct Pixel {
  double x;
  double y;
};
Pixel project(double eyeX, double eyeY, int width, int height);

std::string toString(const Rgb& c);

}  // namespace harness

#endif
