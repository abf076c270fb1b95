#include "harness/scene.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <iomanip>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "harness/window_queries.h"

namespace harness {

namespace {

constexpr double PI = 3.14159265358979323846;
// Both shapes sit at z = -depth(); halfFov() is in degrees.
double depth() { return sceneModel().depth; }
double halfFov() { return sceneModel().fieldOfView / 2; }
const std::vector<SceneShape>& shapes() { return sceneModel().shapes; }

EyePoint unit(EyePoint p) {
  double length = std::hypot(p.x, p.y);
  return {p.x / length, p.y / length};
}

}  // namespace

const SceneModel& sceneModel() {
  static const SceneModel scene{
      80.0,
      1.0,
      5000.0,
      6.0,
      {
          {"triangle", {-1.5, 0.0}, {{0, 1}, {-1, -1}, {1, -1}}, RED},
          {"square", {1.5, 0.0}, {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}}, LIGHT_BLUE},
      }};
  return scene;
}

std::string sceneJson() {
  auto number = [](double value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << std::setprecision(17) << value;
    return out.str();
  };
  auto point = [&](EyePoint p) { return "[" + number(p.x) + ", " + number(p.y) + "]"; };
  const SceneModel& scene = sceneModel();
  std::string json = "{\"fieldOfView\": " + number(scene.fieldOfView) +
                     ", \"near\": " + number(scene.nearPlane) +
                     ", \"far\": " + number(scene.farPlane) +
                     ", \"depth\": " + number(scene.depth) + ", \"shapes\": [";
  for (size_t i = 0; i < scene.shapes.size(); ++i) {
    const SceneShape& shape = scene.shapes[i];
    std::string corners;
    for (const EyePoint& corner : shape.corners)
      corners += (corners.empty() ? "" : ", ") + point(corner);
    json += std::string(i ? ", " : "") + "{\"name\": \"" + shape.name +
            "\", \"offset\": " + point(shape.offset) + ", \"corners\": [" + corners +
            "], \"colour\": [" + number(shape.colour.r / 255.0) + ", " +
            number(shape.colour.g / 255.0) + ", " + number(shape.colour.b / 255.0) + "]}";
  }
  return json + "]}";
}

std::string expectedTitle() {
  const char* title = std::getenv("SHAPES_EXPECTED_TITLE");
  if (title == nullptr)
    throw std::runtime_error("SHAPES_EXPECTED_TITLE is not set; run the tests through ctest");
  return title;
}

Pixel project(double eyeX, double eyeY, int width, int height) {
  double aspect = static_cast<double>(width) / height;
  double f = 1.0 / std::tan(halfFov() * PI / 180.0);
  double ndcX = f / aspect * eyeX / depth();
  double ndcY = f * eyeY / depth();
  return {(ndcX + 1.0) * width / 2.0, (1.0 - ndcY) * height / 2.0};
}

std::vector<Probe> sceneProbes(int width, int height, double margin, SceneContent content) {
  // One window pixel in eye units at the shapes' depth (the same both ways,
  // since the aspect ratio follows the window).
  double pixel = 2.0 * depth() * std::tan(halfFov() * PI / 180.0) / height;
  double d = margin * pixel;
  std::vector<Probe> result;
  auto add = [&](const std::string& name, EyePoint eye, Rgb expected) {
    Pixel p = project(eye.x, eye.y, width, height);
    int x = static_cast<int>(std::floor(p.x));
    int y = static_cast<int>(std::floor(p.y));
    // A narrow window cuts the shapes off at its sides.
    if (x >= 0 && y >= 0 && x < width && y < height) result.push_back({name, x, y, expected});
  };
  for (const auto& s : shapes()) {
    bool drawn = content == SceneContent::SCENE ||
                 (content == SceneContent::TRIANGLE && s.name == "triangle");
    Rgb colour = drawn ? s.colour : BLACK;
    EyePoint c{0, 0};
    for (auto p : s.corners) c = {c.x + p.x / s.corners.size(), c.y + p.y / s.corners.size()};
    auto at = [&](EyePoint local) { return EyePoint{s.offset.x + local.x, s.offset.y + local.y}; };
    add(s.name + " centre", at(c), colour);
    for (size_t i = 0; i < s.corners.size(); ++i) {
      EyePoint v = s.corners[i];
      EyePoint w = s.corners[(i + 1) % s.corners.size()];
      std::string n = std::to_string(i);
      EyePoint out = unit({v.x - c.x, v.y - c.y});
      add(s.name + " inside corner " + n, at({v.x - 3 * d * out.x, v.y - 3 * d * out.y}), colour);
      add(s.name + " outside corner " + n, at({v.x + d * out.x, v.y + d * out.y}), BLACK);
      EyePoint mid{(v.x + w.x) / 2, (v.y + w.y) / 2};
      EyePoint normal = unit({w.y - v.y, v.x - w.x});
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

std::string toString(const Rgb& c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

Rgb tolerance(const Rgb& bits) {
  auto channel = [](int n) {
    return n <= 0 ? 255 : static_cast<int>(std::ceil(255.0 / (std::ldexp(1.0, n) - 1.0) + 2.0));
  };
  return {channel(bits.r), channel(bits.g), channel(bits.b)};
}

namespace {

// The probes whose colour is off by more than `within` in a channel,
// each described; `colours` holds each probe's colour, none for one that
// is left out.
std::vector<std::string> wrongProbes(const std::vector<Probe>& probes,
                                     const std::vector<std::optional<Rgb>>& colours,
                                     const Rgb& within) {
  std::vector<std::string> wrong;
  for (size_t i = 0; i < probes.size(); ++i) {
    const Probe& p = probes[i];
    if (!colours[i]) continue;
    const Rgb& got = *colours[i];
    if (std::abs(got.r - p.expected.r) > within.r || std::abs(got.g - p.expected.g) > within.g ||
        std::abs(got.b - p.expected.b) > within.b) {
      wrong.push_back(p.name + " at (" + std::to_string(p.x) + ", " + std::to_string(p.y) +
                      ") is " + toString(got) + ", expected " + toString(p.expected));
    }
  }
  return wrong;
}

// The probes that `image`, the part of a frame whose corner is at
// (`left`, `top`) in window pixels, gets wrong; probes outside it are left out.
std::vector<std::string> wrongProbes(const Image& image, const std::vector<Probe>& probes, int left,
                                     int top) {
  std::vector<std::optional<Rgb>> colours;
  for (const auto& p : probes) {
    int x = p.x - left, y = p.y - top;
    bool inside = x >= 0 && y >= 0 && x < image.width && y < image.height;
    colours.push_back(inside ? std::optional<Rgb>(image.at(x, y)) : std::nullopt);
  }
  return wrongProbes(probes, colours, tolerance(image.bits));
}

}  // namespace

// A window partly off the screen is judged by the part a person sees.
std::vector<std::string> checkSceneOnScreen(Display* display, Window window) {
  auto client = clientRect(display, window);
  if (!client) return {"no image of the window"};
  int screen = DefaultScreen(display);
  int left = std::max(client->x, 0), top = std::max(client->y, 0);
  int right = std::min(client->x + client->width, DisplayWidth(display, screen));
  int bottom = std::min(client->y + client->height, DisplayHeight(display, screen));
  Rect part{left - client->x, top - client->y, right - left, bottom - top};
  auto image = grab(display, window, part);
  if (!image || image->width != part.width || image->height != part.height) {
    return {"no image of " + toString(*client) + " on the screen"};
  }
  return wrongProbes(*image, sceneProbes(client->width, client->height), part.x, part.y);
}

std::vector<std::string> sceneMismatches(const Image& image, SceneContent content) {
  return wrongProbes(image, sceneProbes(image.width, image.height, 3.0, content), 0, 0);
}

namespace {

// The part `r` of `image`, which holds it.
Image cropped(const Image& image, const Rect& r) {
  Image part{r.width, r.height, {}, image.bits};
  part.pixels.reserve(static_cast<size_t>(r.width) * static_cast<size_t>(r.height));
  for (int y = r.y; y < r.y + r.height; ++y) {
    const auto row = image.pixels.begin() + static_cast<std::ptrdiff_t>(y) * image.width;
    part.pixels.insert(part.pixels.end(), row + r.x, row + r.x + r.width);
  }
  return part;
}

}  // namespace

std::optional<Rect> sceneIn(const Image& screen) {
  const Rgb within = tolerance(screen.bits);
  auto near = [&](const Rgb& got, const Rgb& colour) {
    return std::abs(got.r - colour.r) <= within.r && std::abs(got.g - colour.g) <= within.g &&
           std::abs(got.b - colour.b) <= within.b;
  };
  auto ofScene = [&](int x, int y) {
    const Rgb c = screen.at(x, y);
    return near(c, BLACK) || near(c, RED) || near(c, LIGHT_BLUE);
  };
  // Each rectangle tried once: the red points inside one that failed
  // give that one again.
  std::vector<Rect> tried;
  auto inside = [](const Rect& r, int x, int y) {
    return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
  };
  for (int y = 0; y < screen.height; ++y) {
    for (int x = 0; x < screen.width; ++x) {
      if (!near(screen.at(x, y), RED)) continue;
      if (std::any_of(tried.begin(), tried.end(), [&](const Rect& r) { return inside(r, x, y); }))
        continue;
      int left = x, right = x, top = y, bottom = y;
      while (left > 0 && ofScene(left - 1, y)) --left;
      while (right + 1 < screen.width && ofScene(right + 1, y)) ++right;
      while (top > 0 && ofScene(x, top - 1)) --top;
      while (bottom + 1 < screen.height && ofScene(x, bottom + 1)) ++bottom;
      const Rect r{left, top, right - left + 1, bottom - top + 1};
      // The probes need a frame of 100 lines or more.
      if (r.height >= 100 && sceneMismatches(cropped(screen, r)).empty()) return r;
      tried.push_back(r);
    }
  }
  return std::nullopt;
}

std::vector<std::string> probeMismatches(Display* display, Window window, int width, int height,
                                         SceneContent content) {
  const std::vector<Probe> points = sceneProbes(width, height, 3.0, content);
  std::vector<Point> at;
  for (const auto& p : points) at.push_back({p.x, p.y});
  Rgb bits;
  const auto colours = pixelsAt(display, window, at, &bits);
  for (const auto& c : colours) {
    if (!c) return {"the window's pixels cannot be read"};
  }
  return wrongProbes(points, colours, tolerance(bits));
}

// Between the X server resizing the window and the program handling its
// new size, the program goes on drawing through the old viewport: the
// whole window repaints, but with the shapes small in its bottom-left
// corner. So a frame counts as settled only when it came after the window
// reached its full-screen size (X Damage) and its pixels show what the
// program draws at that size; the criterion holds whatever the program's
// event loop does. A poll reads only the probes' pixels; the whole frame is
// read once they are right, to confirm it and to hand it back.
std::optional<Image> waitForSettledFrame(Display* display, Window window, int width, int height,
                                         milliseconds timeout, SceneContent content) {
  const Rect full{0, 0, width, height};
  FrameCounter frames(display, window);
  long before = frames.wholeFrames();
  std::optional<Image> image;
  bool settled = waitUntil(
      [&] {
        if (!isFullScreen(display, window) || clientRect(display, window) != full) {
          before = frames.wholeFrames();
          return false;
        }
        if (frames.wholeFrames() <= before) return false;
        if (!probeMismatches(display, window, width, height, content).empty()) return false;
        image = grab(display, window);
        return image && image->width == width && image->height == height &&
               sceneMismatches(*image, content).empty();
      },
      timeout, milliseconds(1));
  if (!settled) return std::nullopt;
  return image;
}

}  // namespace harness
