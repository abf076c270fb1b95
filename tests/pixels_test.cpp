// Pixels as the harness reads them and the scene check judges them: the
// reader on windows of each depth and visual, on Xvfb alone, and the
// scene check's tolerance, which follows the channel bits read, on frames
// made in memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// After gtest: Xlib's macros (None, Bool) clash with its names.
#include <X11/Xutil.h>

#include "harness/harness.h"
#include "support/modes.h"

namespace {

using harness::milliseconds;
using harness::Rgb;

// --- The pixel reader at each depth ------------------------------------------

// A window of one visual, filled with one pixel value as the server stores
// it, and what the reader must make of it.
struct PixelCase {
  std::string name;
  int screenDepth;
  int windowDepth;
  unsigned long pixel;
  Rgb rgb;
  Rgb bits;
};
void PrintTo(const PixelCase& c, std::ostream* out) { *out << c.name; }

class PixelReaderTest : public ::testing::TestWithParam<PixelCase> {};

TEST_P(PixelReaderTest, ReadsTheWindowsVisualAsRgb) {
  const PixelCase& c = GetParam();
  harness::RunningServer running({"xvfb", c.screenDepth, {}}, 320, 240);
  Display* d = XOpenDisplay(running.displayName().c_str());
  ASSERT_NE(nullptr, d);
  XVisualInfo info{};
  ASSERT_TRUE(XMatchVisualInfo(d, DefaultScreen(d), c.windowDepth, TrueColor, &info))
      << "no TrueColor visual of depth " << c.windowDepth;
  Window root = DefaultRootWindow(d);
  XSetWindowAttributes a{};
  a.background_pixel = c.pixel;
  a.border_pixel = 0;
  a.colormap = XCreateColormap(d, root, info.visual, AllocNone);
  Window w = XCreateWindow(d, root, 10, 10, 64, 48, 0, info.depth, InputOutput, info.visual,
                           CWBackPixel | CWBorderPixel | CWColormap, &a);
  XMapWindow(d, w);
  XSync(d, False);
  std::optional<harness::Image> image;
  ASSERT_TRUE(harness::waitUntil([&] { return (image = harness::grab(d, w)).has_value(); },
                                 milliseconds(5000)));
  ASSERT_EQ(64, image->width);
  ASSERT_EQ(48, image->height);
  EXPECT_EQ(harness::toString(c.bits), harness::toString(image->bits)) << "channel bits";
  EXPECT_EQ(harness::toString(c.rgb), harness::toString(image->at(0, 0)));
  EXPECT_EQ(harness::toString(c.rgb), harness::toString(image->at(63, 47)));
  // The poll's reader, a few pixels at a time, reads them alike.
  Rgb bits;
  auto colours = harness::pixelsAt(d, w, {{0, 0}, {63, 47}}, &bits);
  EXPECT_EQ(harness::toString(c.bits), harness::toString(bits)) << "channel bits, a few pixels";
  for (const auto& colour : colours) {
    ASSERT_TRUE(colour.has_value());
    EXPECT_EQ(harness::toString(c.rgb), harness::toString(*colour));
  }
  XCloseDisplay(d);
}

// The light blue rows hold what the driver stores for (0.5, 0.5, 1.0):
// 16 of 31, 32 of 63 at 5-6-5, and 511 of 1023 at 10 bits. On a 15-bit
// screen GLUT takes a 32-bit visual, whose masks are not the root's.
INSTANTIATE_TEST_SUITE_P(
    Depths, PixelReaderTest,
    ::testing::Values(
        PixelCase{"Depth16Red", 16, 16, 0xf800, {255, 0, 0}, {5, 6, 5}},
        PixelCase{"Depth16LightBlue", 16, 16, 0x841f, {132, 130, 255}, {5, 6, 5}},
        PixelCase{"Depth16LowestOfEach", 16, 16, 0x0821, {8, 4, 8}, {5, 6, 5}},
        PixelCase{"Depth24LightBlue", 24, 24, 0x8080ff, {128, 128, 255}, {8, 8, 8}},
        PixelCase{"Depth24Odd", 24, 24, 0x010203, {1, 2, 3}, {8, 8, 8}},
        PixelCase{"Depth30Red", 30, 30, 0x3ff00000, {255, 0, 0}, {10, 10, 10}},
        PixelCase{"Depth30LightBlue", 30, 30, 0x1ff7ffff, {127, 127, 255}, {10, 10, 10}},
        PixelCase{"Depth30Green", 30, 30, 0x000ffc00, {0, 255, 0}, {10, 10, 10}},
        PixelCase{"Depth32WindowOnDepth15", 15, 32, 0xff8080ff, {128, 128, 255}, {8, 8, 8}}),
    [](const ::testing::TestParamInfo<PixelCase>& info) { return info.param.name; });

// --- The scene check's tolerance follows the channel bits --------------------

// A frame whose probes all show the scene, but for the square, which
// shows `square`, read with `bits` per channel.
struct ToleranceCase {
  std::string name;
  Rgb bits;
  Rgb square;
  bool right;
};
void PrintTo(const ToleranceCase& c, std::ostream* out) { *out << c.name; }

class SceneToleranceTest : public ::testing::TestWithParam<ToleranceCase> {};

TEST_P(SceneToleranceTest, JudgesTheSquareByItsChannelsSteps) {
  const ToleranceCase& c = GetParam();
  harness::Image image;
  image.width = 400;
  image.height = 300;
  image.pixels.assign(400 * 300, 0);
  image.bits = c.bits;
  auto pack = [](Rgb v) { return static_cast<std::uint32_t>((v.r << 16) | (v.g << 8) | v.b); };
  for (const auto& p : harness::sceneProbes(400, 300)) {
    bool lightBlue = harness::toString(p.expected) == harness::toString(harness::LIGHT_BLUE);
    image.pixels[static_cast<size_t>(p.y) * 400 + static_cast<size_t>(p.x)] =
        pack(lightBlue ? c.square : p.expected);
  }
  auto wrong = harness::sceneMismatches(image);
  if (c.right) {
    EXPECT_EQ(std::vector<std::string>{}, wrong);
  } else {
    EXPECT_NE(std::vector<std::string>{}, wrong);
  }
}

// At 5 bits a step is about 8 of 255: the driver may store 0.5 as 15 or 16
// of 31 (123 or 132), but not 17 (140).
INSTANTIATE_TEST_SUITE_P(
    Bits, SceneToleranceTest,
    ::testing::Values(ToleranceCase{"Bits565Nearest", {5, 6, 5}, {132, 130, 255}, true},
                      ToleranceCase{"Bits565LevelBelow", {5, 6, 5}, {123, 126, 255}, true},
                      ToleranceCase{"Bits565LevelPast", {5, 6, 5}, {140, 130, 255}, false},
                      ToleranceCase{"Bits888Exact", {8, 8, 8}, {128, 128, 255}, true},
                      ToleranceCase{"Bits888OffByFour", {8, 8, 8}, {132, 128, 255}, false},
                      ToleranceCase{"Bits101010Nearest", {10, 10, 10}, {127, 127, 255}, true},
                      ToleranceCase{"Bits101010OffByFour", {10, 10, 10}, {124, 127, 255}, false}),
    [](const ::testing::TestParamInfo<ToleranceCase>& info) { return info.param.name; });

// --- The window in a picture of the whole screen ------------------------------

// A screen as a picture shows it: its background, what stands on it, and
// where the scene is drawn (each probe's colour, the rest black).
struct Paint {
  harness::Rect at;
  Rgb colour;
};
struct PictureCase {
  std::string name;
  int width;
  int height;
  std::vector<Paint> paints;                  // in order, over a blue background
  std::vector<harness::Rect> scenes;          // each drawn after the paints
  std::optional<harness::Rect> drawnForSize;  // the scene's probes for this size instead
  std::optional<modes::Seen> seen;            // none: no window found
};
void PrintTo(const PictureCase& c, std::ostream* out) { *out << c.name; }

harness::Image picture(const PictureCase& c) {
  auto pack = [](Rgb v) { return static_cast<std::uint32_t>((v.r << 16) | (v.g << 8) | v.b); };
  harness::Image image{c.width, c.height, {}, {8, 8, 8}};
  image.pixels.assign(static_cast<size_t>(c.width) * static_cast<size_t>(c.height),
                      pack({2, 60, 136}));
  auto fill = [&](const harness::Rect& r, Rgb colour) {
    for (int y = r.y; y < r.y + r.height; ++y)
      for (int x = r.x; x < r.x + r.width; ++x)
        image.pixels[static_cast<size_t>(y) * static_cast<size_t>(c.width) +
                     static_cast<size_t>(x)] = pack(colour);
  };
  for (const auto& p : c.paints) fill(p.at, p.colour);
  for (const auto& r : c.scenes) {
    fill(r, harness::BLACK);
    const harness::Rect size = c.drawnForSize.value_or(r);
    for (const auto& p : harness::sceneProbes(size.width, size.height))
      if (p.x < r.width && p.y < r.height) fill({r.x + p.x, r.y + p.y, 1, 1}, p.expected);
  }
  return image;
}

class PictureTest : public ::testing::TestWithParam<PictureCase> {};

// GNOME's look after Down, as a booted guest's screen shows it: a black top
// bar of 32 lines, the frame's 37-line title under it at (25, 32), the
// 500x500 client below.
const harness::Rect TOP_BAR{0, 0, 1280, 32};
const harness::Rect TITLE{25, 32, 500, 37};
const harness::Rect CLIENT{25, 69, 500, 500};
const Rgb GREY{222, 221, 218};
const modes::FrameInset GNOME_TITLE{0, 37};

TEST_P(PictureTest, FindsTheWindowWhereTheSceneShows) {
  const PictureCase& c = GetParam();
  const auto seen = modes::seeInPicture(picture(c), GNOME_TITLE);
  ASSERT_EQ(seen.has_value(), c.seen.has_value()) << (seen ? modes::toString(*seen) : "none");
  if (seen) {
    EXPECT_EQ(*seen, *c.seen) << modes::toString(*seen);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, PictureTest,
    ::testing::Values(
        PictureCase{"FullScreen",
                    640,
                    400,
                    {},
                    {{0, 0, 640, 400}},
                    {},
                    modes::Seen{true, {0, 0, 640, 400}, {0, 0, 640, 400}}},
        PictureCase{"WindowUnderATitleBelowATopBar",
                    1280,
                    800,
                    {{TOP_BAR, harness::BLACK}, {TITLE, GREY}},
                    {CLIENT},
                    {},
                    modes::Seen{false, CLIENT, {25, 32, 500, 537}}},
        // The overview's thumbnail of the window, too small for the probes,
        // comes first from the top.
        PictureCase{"WindowBelowASmallerPicture",
                    1280,
                    800,
                    {{TOP_BAR, harness::BLACK}, {TITLE, GREY}},
                    {{600, 4, 60, 24}, CLIENT},
                    {},
                    modes::Seen{false, CLIENT, {25, 32, 500, 537}}},
        PictureCase{"SceneDrawnForAnotherSize",
                    1280,
                    800,
                    {{TOP_BAR, harness::BLACK}, {TITLE, GREY}},
                    {CLIENT},
                    harness::Rect{0, 0, 480, 500},
                    {}},
        // Black beside the window runs on from the scene's black.
        PictureCase{"WindowBesideABlackPanel",
                    1280,
                    800,
                    {{{0, 0, 25, 800}, harness::BLACK}, {TITLE, GREY}},
                    {CLIENT},
                    {},
                    {}},
        PictureCase{"NoScene", 1280, 800, {{TOP_BAR, harness::BLACK}, {TITLE, GREY}}, {}, {}, {}}),
    [](const ::testing::TestParamInfo<PictureCase>& info) { return info.param.name; });

// What the GNOME row's predicates make of that picture: Down's size, with
// the frame kept below the top bar.
TEST(PictureModesTest, WindowBelowTheTopBarIsDownsSizeAtTheTopBarsFoot) {
  PictureCase down{"", 1280, 800, {{TOP_BAR, harness::BLACK}, {TITLE, GREY}}, {CLIENT}, {}, {}};
  const auto seen = modes::seeInPicture(picture(down), GNOME_TITLE);
  ASSERT_TRUE(seen);
  modes::Context context;
  context.screenWidth = 1280;
  context.screenHeight = 800;
  context.asked = harness::Rect{25, 25, 500, 500};
  modes::Look belowTheBar;
  belowTheBar.kind = modes::Look::AT;
  belowTheBar.at = {25, 32, 500, 500};
  EXPECT_TRUE(modes::matches(*seen, belowTheBar, context));
  EXPECT_FALSE(modes::matches(*seen, modes::Look{}, context)) << "as asked, at (25, 25)";
  modes::Context full = context;
  full.asked.reset();
  EXPECT_FALSE(modes::matches(*seen, modes::Look{}, full)) << "full screen";
}

}  // namespace
