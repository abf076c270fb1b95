// A window's pixels: read from the X server, counted as frames arrive,
// written to and read from PNG files; screens read from PPM files.
#ifndef SHAPES_HARNESS_PIXELS_H
#define SHAPES_HARNESS_PIXELS_H

#include <X11/Xlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "harness/window_queries.h"

namespace harness {

struct Rgb {
  int r = 0;
  int g = 0;
  int b = 0;
};

// A window's pixels as the X server holds them.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB, row by row from the top
  Rgb bits{8, 8, 8};                  // how many bits each channel had where it was read
  Rgb at(int x, int y) const;
};

// A window's pixels, or only those of `part` (in window pixels), each
// channel of the window's visual scaled to 8 bits; empty when they cannot
// be read (gone, not mapped, or `part` off the screen).
std::optional<Image> grab(Display* display, Window window,
                          const std::optional<Rect>& part = std::nullopt);

// A pixel of a window, in window pixels.
struct Point {
  int x = 0;
  int y = 0;
};
// The colours of a window at `points` alone, read in one request and
// scaled as grab scales them: a few pixels' work where grab converts every
// pixel. None for a point that cannot be read (off the
// window, or the window gone). With `bits`, also how many bits each
// channel of the window's visual has.
std::vector<std::optional<Rgb>> pixelsAt(Display* display, Window window,
                                         const std::vector<Point>& points, Rgb* bits = nullptr);

// Counts what reaches a window's pixels (X Damage): one count per change
// the server reports, which for a GL window is one per presented frame.
class FrameCounter {
 public:
  FrameCounter(Display* display, Window window);
  ~FrameCounter();
  FrameCounter(const FrameCounter&) = delete;
  FrameCounter& operator=(const FrameCounter&) = delete;
  // Frames seen so far.
  long count();
  // Of those, the frames that repainted the whole window.
  long wholeFrames();

 private:
  void drain();
  Display* display_;
  unsigned long damage_ = 0;
  int eventBase_ = 0;
  long count_ = 0;
  long whole_ = 0;
};

// Writes an image as an 8-bit RGB PNG; false on failure.
bool writePng(const std::string& path, const Image& image);
// Reads a PNG of any colour type as RGB (alpha dropped); empty when the
// file is missing or not a PNG.
std::optional<Image> readPng(const std::string& path);
// Reads a binary PPM (P6) of 8 or 16 bits a channel, as QEMU's monitor
// writes a guest's screen, as 8-bit RGB; empty when the file is missing or
// not such a PPM (a header cut short, pixels missing).
std::optional<Image> readPpm(const std::string& path);
// Reads a PNG or a PPM, whichever the file's first bytes say it is.
std::optional<Image> readPicture(const std::string& path);

}  // namespace harness

#endif
