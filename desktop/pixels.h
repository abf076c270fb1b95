// A window's pixels: read from the X server, counted as frames arrive,
// written to and read from PNG files.
#ifndef SHAPES_DESKTOP_PIXELS_H
#define SHAPES_DESKTOP_PIXELS_H

#include <X11/Xlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace desktop {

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
  Rgb at(int x, int y) const;
};

// Empty when the window cannot be read (gone, or not mapped).
std::optional<Image> grab(Display* display, Window window);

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

}  // namespace desktop

#endif
