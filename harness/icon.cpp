#include "harness/icon.h"

#include <cstdlib>

#include "harness/scene.h"

namespace harness {

namespace {

struct IconProbe {
  const char* name;
  double x;  // in a 256-unit square, from the left
  double y;  // from the top
  Rgb expected;
};

// Points well inside each shape and in the black around and between them,
// at least one pixel of a 16-pixel icon away from any edge; a square
// shape's corner tells it from the triangle, whose apex is narrow.
const IconProbe PROBES[] = {
    {"the triangle's lower middle", 58, 150, RED},
    {"the square's middle", 198, 128, LIGHT_BLUE},
    {"the square's top left corner", 160, 90, LIGHT_BLUE},
    {"the top left corner", 8, 8, BLACK},
    {"the bottom right corner", 248, 248, BLACK},
    {"above the shapes", 128, 40, BLACK},
    {"below the shapes", 128, 216, BLACK},
    {"between the shapes", 128, 128, BLACK},
    {"left of the triangle's apex", 20, 100, BLACK},
    {"right of the triangle's apex", 96, 100, BLACK},
};

// How far a channel may lie from the shape's colour: an edge's blending
// into a probe's pixel at the smallest size.
constexpr int TOLERANCE = 48;

}  // namespace

Image iconPicture(const Icon& icon) {
  Image image{icon.width, icon.height, {}, {8, 8, 8}};
  for (std::uint32_t argb : icon.argb) {
    const std::uint32_t alpha = argb >> 24;
    std::uint32_t rgb = 0;
    for (int shift : {16, 8, 0}) {
      const std::uint32_t c = argb >> shift & 0xff;
      rgb |= (c * alpha + 255 * (255 - alpha) + 127) / 255 << shift;
    }
    image.pixels.push_back(rgb);
  }
  return image;
}

std::vector<std::string> iconMismatches(const Image& image) {
  const std::string size = std::to_string(image.width) + "x" + std::to_string(image.height);
  if (image.width != image.height) return {size + " is not square"};
  if (image.width < SMALLEST_ICON)
    return {size + " is smaller than " + std::to_string(SMALLEST_ICON)};
  std::vector<std::string> wrong;
  for (const IconProbe& p : PROBES) {
    const int x = static_cast<int>(p.x * image.width / 256);
    const int y = static_cast<int>(p.y * image.height / 256);
    const Rgb c = image.at(x, y);
    const Rgb& e = p.expected;
    if (std::abs(c.r - e.r) > TOLERANCE || std::abs(c.g - e.g) > TOLERANCE ||
        std::abs(c.b - e.b) > TOLERANCE) {
      wrong.push_back(size + " " + p.name + " (" + std::to_string(x) + ", " + std::to_string(y) +
                      ") is (" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " +
                      std::to_string(c.b) + "), expected (" + std::to_string(e.r) + ", " +
                      std::to_string(e.g) + ", " + std::to_string(e.b) + ")");
    }
  }
  return wrong;
}

std::vector<std::string> windowIconMismatches(Display* display, Window window) {
  auto icons = windowIcons(display, window);
  if (icons.empty()) return {"no icon"};
  std::vector<std::string> wrong;
  for (const auto& one : icons) {
    for (auto& w : iconMismatches(iconPicture(one))) wrong.push_back(std::move(w));
  }
  return wrong;
}

}  // namespace harness
