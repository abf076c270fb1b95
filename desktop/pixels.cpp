/*
 * Moves pixels between an X window, the 0xRRGGBB Image and PNG files, and counts repaints through
 * X Damage events. A window or PNG file that cannot be read gives an empty result, whereas a
 * server without Damage makes FrameCounter throw. Both counters are brought up to date only when
 * asked, by emptying the event queue of the display connection, so other events waiting on that
 * connection are consumed too.
 */
#include "desktop/pixels.h"

#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <png.h>

#include <cstdio>
#include <stdexcept>

#include "desktop/windows.h"
#include "desktop/x11.h"

namespace desktop {

Rgb Image::at(int x, int y) const {
  // The caller keeps x and y inside the image, as nothing is checked here. With width 4, (1, 2)
  // reads index 2 * 4 + 1 = 9.
  std::uint32_t p =
      pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  return Rgb{static_cast<int>((p >> 16) & 0xff), static_cast<int>((p >> 8) & 0xff),
             static_cast<int>(p & 0xff)};
}

std::optional<Image> grab(Display* display, Window window) {
  auto rect = clientRect(display, window);
  if (!rect || rect->width <= 0 || rect->height <= 0) return std::nullopt;
  // Stays null when the server refuses the read, for instance because the window vanished after
  // clientRect measured it.
  XImage* x = nullptr;
  withoutXErrors(display, [&] {
    x = XGetImage(display, window, 0, 0, static_cast<unsigned>(rect->width),
                  static_cast<unsigned>(rect->height), AllPlanes, ZPixmap);
  });
  if (x == nullptr) return std::nullopt;
  Image image;
  image.width = x->width;
  image.height = x->height;
  image.pixels.resize(static_cast<size_t>(x->width) * static_cast<size_t>(x->height));
  // Scales one colour field to 0..255 whatever its width: mask 0xF800 gives shift 11 and max 31,
  // so a field of 16 becomes 16 * 255 / 31 = 131. A zero mask returns early because the shift loop
  // would never meet a set bit.
  auto channel = [](unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0ul;
    int shift = 0;
    while (((mask >> shift) & 1ul) == 0) ++shift;
    unsigned long value = (pixel & mask) >> shift;
    unsigned long max = mask >> shift;
    return value * 255ul / max;
  };
  for (int y = 0; y < x->height; ++y) {
    for (int col = 0; col < x->width; ++col) {
      unsigned long p = XGetPixel(x, col, y);
      image.pixels[static_cast<size_t>(y) * static_cast<size_t>(x->width) +
                   static_cast<size_t>(col)] =
          static_cast<std::uint32_t>((channel(p, x->red_mask) << 16) |
                                     (channel(p, x->green_mask) << 8) | channel(p, x->blue_mask));
    }
  }
  XDestroyImage(x);
  return image;
}

FrameCounter::FrameCounter(Display* display, Window window) : display_(display) {
  int errorBase = 0;
  if (!XDamageQueryExtension(display, &eventBase_, &errorBase)) {
    throw std::runtime_error("FrameCounter: the X server has no Damage extension");
  }
  damage_ = XDamageCreate(display, window, XDamageReportRawRectangles);
  // The round trip ensures the server has handled the request before the constructor returns, so
  // later repaints are counted.
  XSync(display, False);
}

FrameCounter::~FrameCounter() {
  withoutXErrors(display_, [&] { XDamageDestroy(display_, damage_); });
}

void FrameCounter::drain() {
  // Brings in events the server has already sent; False keeps them queued for the loop below.
  XSync(display_, False);
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    if (event.type == eventBase_ + XDamageNotify) {
      const auto& d = reinterpret_cast<const XDamageNotifyEvent&>(event);
      if (d.damage != damage_) continue;
      // One change may arrive as several rectangles, with `more` set on all but the last: three
      // rectangles add one to count_. whole_ instead tests each rectangle against the full window
      // size.
      if (d.area.width >= d.geometry.width && d.area.height >= d.geometry.height) ++whole_;
      if (!d.more) ++count_;
    }
  }
}

long FrameCounter::count() {
  drain();
  return count_;
}

long FrameCounter::wholeFrames() {
  drain();
  return whole_;
}

bool writePng(const std::string& path, const Image& image) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  bool ok = false;
  // A libpng error jumps back here with a nonzero value, which skips the block and leaves ok
  // false.
  if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
                 static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<size_t>(image.width) * 3);
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        Rgb c = image.at(x, y);
        row[static_cast<size_t>(x) * 3] = static_cast<png_byte>(c.r);
        row[static_cast<size_t>(x) * 3 + 1] = static_cast<png_byte>(c.g);
        row[static_cast<size_t>(x) * 3 + 2] = static_cast<png_byte>(c.b);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
  // Closing comes first so that it happens on failure too, and its result counts because buffered
  // data may only reach the disk now.
  return std::fclose(file) == 0 && ok;
}

std::optional<Image> readPng(const std::string& path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&png, path.c_str()) == 0) return std::nullopt;
  // Must precede PNG_IMAGE_SIZE, which derives the buffer size from the format: three bytes per
  // pixel here.
  png.format = PNG_FORMAT_RGB;
  std::vector<png_byte> bytes(PNG_IMAGE_SIZE(png));
  if (png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr) == 0) {
    png_image_free(&png);
    return std::nullopt;
  }
  Image image;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.pixels.resize(bytes.size() / 3);
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    image.pixels[i] = (std::uint32_t{bytes[3 * i]} << 16) | (std::uint32_t{bytes[3 * i + 1]} << 8) |
                      bytes[3 * i + 2];
  }
  return image;
}

}  // namespace desktop
