#include "desktop/scene.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "desktop/windows.h"

namespace scene {

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double DEPTH = 6.0;      // both shapes sit at z = -6
constexpr double HALF_FOV = 40.0;  // half the vertical field of view, degrees

struct Point {
  double x;
  double y;
};

struct Shape {
  std::string name;
  Point offset;
  std::vector<Point> corners;
  desktop::Rgb colour;
};

const std::vector<Shape>& shapes() {
  static const std::vector<Shape> all{
      {"triangle", {-1.5, 0.0}, {{0, 1}, {-1, -1}, {1, -1}}, RED},
      {"square", {1.5, 0.0}, {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}}, LIGHT_BLUE},
  };
  return all;
}

Point unit(Point p) {
  double length = std::hypot(p.x, p.y);
  return {p.x / length, p.y / length};
}

}  // namespace

Pixel project(double eyeX, double eyeY, int width, int height) {
  double aspect = static_cast<double>(width) / height;
  double f = 1.0 / std::tan(HALF_FOV * PI / 180.0);
  double ndcX = f / aspect * eyeX / DEPTH;
  double ndcY = f * eyeY / DEPTH;
  return {(ndcX + 1.0) * width / 2.0, (1.0 - ndcY) * height / 2.0};
}

std::vector<Probe> probes(int width, int height, double margin, Content content) {
  // One window pixel in eye units at the shapes' depth (the same both ways,
  // since the aspect ratio follows the window).
  double pixel = 2.0 * DEPTH * std::tan(HALF_FOV * PI / 180.0) / height;
  double d = margin * pixel;
  std::vector<Probe> result;
  auto add = [&](const std::string& name, Point eye, desktop::Rgb expected) {
    Pixel p = project(eye.x, eye.y, width, height);
    int x = static_cast<int>(std::floor(p.x));
    int y = static_cast<int>(std::floor(p.y));
    // A narrow window cuts the shapes off at its sides.
    if (x >= 0 && y >= 0 && x < width && y < height) result.push_back({name, x, y, expected});
  };
  for (const auto& s : shapes()) {
    bool drawn =
        content == Content::SCENE || (content == Content::TRIANGLE && s.name == "triangle");
    desktop::Rgb colour = drawn ? s.colour : BLACK;
    Point c{0, 0};
    for (auto p : s.corners) c = {c.x + p.x / s.corners.size(), c.y + p.y / s.corners.size()};
    auto at = [&](Point local) { return Point{s.offset.x + local.x, s.offset.y + local.y}; };
    add(s.name + " centre", at(c), colour);
    for (size_t i = 0; i < s.corners.size(); ++i) {
      Point v = s.corners[i];
      Point w = s.corners[(i + 1) % s.corners.size()];
      std::string n = std::to_string(i);
      Point out = unit({v.x - c.x, v.y - c.y});
      add(s.name + " inside corner " + n, at({v.x - 3 * d * out.x, v.y - 3 * d * out.y}), colour);
      add(s.name + " outside corner " + n, at({v.x + d * out.x, v.y + d * out.y}), BLACK);
      Point mid{(v.x + w.x) / 2, (v.y + w.y) / 2};
      Point normal = unit({w.y - v.y, v.x - w.x});
      if (normal.x * (c.x - mid.x) + normal.y * (c.y - mid.y) > 0) normal = {-normal.x, -normal.y};
      add(s.name + " inside edge " + n, at({mid.x - d * normal.x, mid.y - d * normal.y}), colour);
      add(s.name + " outside edge " + n, at({mid.x + d * normal.x, mid.y + d * normal.y}), BLACK);
    }
  }
  add("between the shapes", {0.0, 0.0}, BLACK);
  result.push_back({"top-left corner", 0, 0, BLACK});
  result.push_back({"bottom-right corner", width - 1, height - 1, BLACK});
  return result;
}

std::string toString(const desktop::Rgb& c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

std::vector<std::string> checkOnScreen(Display* display, Window window) {
  auto client = desktop::clientRect(display, window);
  auto image = desktop::grab(display, window);
  if (!client || !image || image->width != client->width || image->height != client->height) {
    return {"no image of " + (client ? desktop::toString(*client) : std::string("the window"))};
  }
  return mismatches(*image);
}

std::vector<std::string> mismatches(const desktop::Image& image, int tolerance, Content content) {
  std::vector<std::string> wrong;
  for (const auto& p : probes(image.width, image.height, 3.0, content)) {
    desktop::Rgb got = image.at(p.x, p.y);
    if (std::abs(got.r - p.expected.r) > tolerance || std::abs(got.g - p.expected.g) > tolerance ||
        std::abs(got.b - p.expected.b) > tolerance) {
      wrong.push_back(p.name + " at (" + std::to_string(p.x) + ", " + std::to_string(p.y) +
                      ") is " + toString(got) + ", expected " + toString(p.expected));
    }
  }
  return wrong;
}

// Between the X server resizing the window and the program handling its
// new size, the program goes on drawing through the old viewport: the
// whole window repaints, but with the shapes small in its bottom-left
// corner. So a frame counts as settled only when it came after the window
// reached its full-screen size (X Damage) and its pixels show what the
// program draws at that size; the criterion holds whatever the program's
// event loop does.
std::optional<desktop::Image> waitForSettledFrame(Display* display, Window window, int width,
                                                  int height, desktop::milliseconds timeout,
                                                  Content content) {
  const desktop::Rect full{0, 0, width, height};
  desktop::FrameCounter frames(display, window);
  long before = frames.wholeFrames();
  std::optional<desktop::Image> image;
  bool settled = desktop::waitUntil(
      [&] {
        if (!desktop::isFullScreen(display, window) ||
            desktop::clientRect(display, window) != full) {
          before = frames.wholeFrames();
          return false;
        }
        if (frames.wholeFrames() <= before) return false;
        image = desktop::grab(display, window);
        return image && image->width == width && image->height == height &&
               mismatches(*image, 3, content).empty();
      },
      timeout, desktop::milliseconds(1));
  if (!settled) return std::nullopt;
  return image;
}

}  // namespace scene
