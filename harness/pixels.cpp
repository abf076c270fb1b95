/*
 * Turns window contents, PNG files and PPM files into one picture form, 0xRRGGBB values row by
 * row, and writes that form back out as PNG. Both window readers fetch an XImage while X errors
 * are held off, then pass its raw pixels through a Decoder built from the channel masks. Failed
 * reads come back as empty optionals. FrameCounter stands apart: it keeps a Damage object on the
 * server and brings its totals up to date only when asked, by emptying the connection's event
 * queue.
 */
#include "harness/pixels.h"

#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <png.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "harness/window_queries.h"
#include "harness/x11.h"

namespace harness {

namespace {

// A visual's three channels, read from a pixel, each scaled to the
// nearest 8-bit value.
class Decoder {
 public:
  Decoder(unsigned long red, unsigned long green, unsigned long blue)
      : red_(red), green_(green), blue_(blue) {}
  // The pixel as 0xRRGGBB.
  std::uint32_t operator()(unsigned long pixel) const {
    // Each channel is at most 255 here, so the three fields cannot run into each other.
    return static_cast<std::uint32_t>((red_(pixel) << 16) | (green_(pixel) << 8) | blue_(pixel));
  }
  // How many bits each channel has.
  Rgb bits() const { return {red_.bits, green_.bits, blue_.bits}; }

 private:
  // Splits a mask into a shift and a largest value. A red mask of 0xF800 gives shift 11, max 31
  // and 5 bits; a raw red of 16 then becomes (16 * 255 + 15) / 31 = 132.
  struct Channel {
    unsigned long mask;
    int shift = 0;
    unsigned long max = 0;
    int bits = 0;
    explicit Channel(unsigned long m) : mask(m) {
      // With no bit set, the loop below would never find one to stop at. The channel keeps max 0
      // and reads as 0.
      if (mask == 0) return;
      while (((mask >> shift) & 1ul) == 0) ++shift;
      max = mask >> shift;
      for (unsigned long v = max; v != 0; v >>= 1) ++bits;
    }
    unsigned long operator()(unsigned long pixel) const {
      if (max == 0) return 0;
      // Adding half of max before dividing rounds to the nearest value instead of down.
      return (((pixel & mask) >> shift) * 255ul + max / 2) / max;
    }
  };
  Channel red_, green_, blue_;
};

// 0xRRGGBB as its channels.
Rgb channels(std::uint32_t p) {
  return Rgb{static_cast<int>((p >> 16) & 0xff), static_cast<int>((p >> 8) & 0xff),
             static_cast<int>(p & 0xff)};
}

}  // namespace

// Makes no range check: x must be in 0..width-1 and y in 0..height-1.
Rgb Image::at(int x, int y) const {
  return channels(
      pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]);
}

std::optional<Image> grab(Display* display, Window window, const std::optional<Rect>& part) {
  auto client = clientRect(display, window);
  if (!client) return std::nullopt;
  Rect rect = part.value_or(Rect{0, 0, client->width, client->height});
  if (rect.width <= 0 || rect.height <= 0) return std::nullopt;
  XImage* x = nullptr;
  // XGetImage raises an X error when the window is not viewable or the part reaches off the
  // screen, and Xlib's default handler would end the program. Here x just stays null.
  withoutXErrors(display, [&] {
    x = XGetImage(display, window, rect.x, rect.y, static_cast<unsigned>(rect.width),
                  static_cast<unsigned>(rect.height), AllPlanes, ZPixmap);
  });
  if (x == nullptr) return std::nullopt;
  Image image;
  image.width = x->width;
  image.height = x->height;
  image.pixels.resize(static_cast<size_t>(x->width) * static_cast<size_t>(x->height));
  // An image read from a window carries the masks of the window's visual, so it can be decoded
  // without asking for the attributes.
  const Decoder decode(x->red_mask, x->green_mask, x->blue_mask);
  image.bits = decode.bits();
  for (int y = 0; y < x->height; ++y) {
    for (int col = 0; col < x->width; ++col) {
      image.pixels[static_cast<size_t>(y) * static_cast<size_t>(x->width) +
                   static_cast<size_t>(col)] = decode(XGetPixel(x, col, y));
    }
  }
  XDestroyImage(x);
  return image;
}

// The points are copied, on the server, into a row of a pixmap, which is
// read in one request: one wait for the server instead of one per point.
std::vector<std::optional<Rgb>> pixelsAt(Display* display, Window window,
                                         const std::vector<Point>& points, Rgb* bits) {
  // One slot per point, in the order given; a slot stays empty unless its pixel is really read.
  std::vector<std::optional<Rgb>> colours(points.size());
  // X refuses a pixmap of width 0.
  if (points.empty()) return colours;
  const auto count = static_cast<unsigned>(points.size());
  XWindowAttributes a{};
  XImage* x = nullptr;
  bool ok = withoutXErrors(display, [&] {
    if (XGetWindowAttributes(display, window, &a) == 0 || a.map_state != IsViewable) return;
    Pixmap row = XCreatePixmap(display, window, count, 1, static_cast<unsigned>(a.depth));
    XGCValues values{};
    // Otherwise the server would answer each copy below with a GraphicsExpose or NoExpose event,
    // filling the connection's queue.
    values.graphics_exposures = False;
    GC gc = XCreateGC(display, row, GCGraphicsExposures, &values);
    for (unsigned i = 0; i < count; ++i) {
      // Point i lands in column i of the row, which is how the loop after the read finds it again.
      XCopyArea(display, window, row, gc, points[i].x, points[i].y, 1, 1, static_cast<int>(i), 0);
    }
    x = XGetImage(display, row, 0, 0, count, 1, AllPlanes, ZPixmap);
    XFreeGC(display, gc);
    XFreePixmap(display, row);
  });
  if (x == nullptr) return colours;
  if (ok) {
    // A pixmap has no visual: the channels are the window's.
    const Decoder decode(a.visual->red_mask, a.visual->green_mask, a.visual->blue_mask);
    // Written only after a successful read; on failure the caller's value is left as it was.
    if (bits != nullptr) *bits = decode.bits();
    for (unsigned i = 0; i < count; ++i) {
      const Point& p = points[i];
      // A copy from outside the window leaves its column of the pixmap undefined, so whatever was
      // read there must not pass for a colour.
      if (p.x >= 0 && p.y >= 0 && p.x < a.width && p.y < a.height) {
        colours[i] = channels(decode(XGetPixel(x, static_cast<int>(i), 0)));
      }
    }
  }
  XDestroyImage(x);
  return colours;
}

FrameCounter::FrameCounter(Display* display, Window window) : display_(display) {
  int errorBase = 0;
  if (!XDamageQueryExtension(display, &eventBase_, &errorBase)) {
    throw std::runtime_error("FrameCounter: the X server has no Damage extension");
  }
  // Raw rectangles are reported for each change without the damage having to be subtracted in
  // between; the other levels report only what adds to the damage already gathered. The XSync
  // makes sure the server is watching before the constructor returns.
  damage_ = XDamageCreate(display, window, XDamageReportRawRectangles);
  XSync(display, False);
}

FrameCounter::~FrameCounter() {
  // The damage object goes with its window, so destroying it after the window has closed is an X
  // error to be ignored.
  withoutXErrors(display_, [&] { XDamageDestroy(display_, damage_); });
}

// The XSync brings in all events the server has sent so far. Every event is taken off the queue
// and those of other kinds are dropped, so nothing else may depend on events from this connection.
void FrameCounter::drain() {
  XSync(display_, False);
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    if (event.type == eventBase_ + XDamageNotify) {
      const auto& d = reinterpret_cast<const XDamageNotifyEvent&>(event);
      if (d.damage != damage_) continue;
      if (d.area.width >= d.geometry.width && d.area.height >= d.geometry.height) ++whole_;
      // The server sets `more` while further rectangles of the same change follow, so three
      // rectangles flagged 1, 1, 0 count as one.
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
  // libpng reports an error by jumping back to this setjmp with a nonzero value, which skips the
  // writing and leaves ok false for the cleanup below.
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
  // fclose comes first so that the file is closed even when ok is false. It also flushes, so a
  // full disk may show only in its result.
  return std::fclose(file) == 0 && ok;
}

std::optional<Image> readPng(const std::string& path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&png, path.c_str()) == 0) return std::nullopt;
  // Set between the two libpng calls: it makes the second convert palette, grey and 16-bit files
  // to three bytes a pixel, and PNG_IMAGE_SIZE depends on it.
  png.format = PNG_FORMAT_RGB;
  std::vector<png_byte> bytes(PNG_IMAGE_SIZE(png));
  if (png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr) == 0) {
    png_image_free(&png);
    return std::nullopt;
  }
  Image image;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  // The row stride of 0 asked for packed rows, so a third of the bytes is exactly width * height.
  image.pixels.resize(bytes.size() / 3);
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    image.pixels[i] = (std::uint32_t{bytes[3 * i]} << 16) | (std::uint32_t{bytes[3 * i + 1]} << 8) |
                      bytes[3 * i + 2];
  }
  return image;
}

namespace {

// The next number of a PPM header at `at`, past blanks and comments; -1
// when there is none.
long ppmNumber(const std::string& bytes, size_t& at) {
  while (at < bytes.size()) {
    if (bytes[at] == '#') {
      while (at < bytes.size() && bytes[at] != '\n') ++at;
    } else if (bytes[at] == ' ' || bytes[at] == '\t' || bytes[at] == '\n' || bytes[at] == '\r') {
      ++at;
    } else {
      break;
    }
  }
  long n = -1;
  // The bound stops a long run of digits at 167772159 at most, so the sizes computed from it do
  // not overflow 64 bits. `at` is left on the first character not taken.
  while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9' && n < (1L << 24)) {
    n = (n < 0 ? 0 : n * 10) + (bytes[at++] - '0');
  }
  return n;
}

}  // namespace

std::optional<Image> readPpm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that is empty or cannot be opened gives an empty string and is turned away here too.
  if (bytes.compare(0, 2, "P6") != 0) return std::nullopt;
  size_t at = 2;
  const long width = ppmNumber(bytes, at);
  const long height = ppmNumber(bytes, at);
  const long maxval = ppmNumber(bytes, at);
  // One blank ends the header; the pixels follow, each channel one byte,
  // or two (most significant first) above a maximum of 255.
  if (width <= 0 || height <= 0 || maxval <= 0 || maxval > 65535 || at >= bytes.size()) {
    return std::nullopt;
  }
  ++at;
  const size_t channel = maxval > 255 ? 2 : 1;
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  // Checked before anything is allocated for the picture; bytes beyond the last pixel are ignored.
  if (bytes.size() - at < count * 3 * channel) return std::nullopt;
  // Reads the i-th channel value and scales it to 8 bits, rounding to the nearest. With maxval
  // 65535, the bytes 0x80 0x00 are 32768 and give 128.
  auto value = [&](size_t i) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + at + i * channel;
    const long v = channel == 2 ? (long{p[0]} << 8) | p[1] : long{p[0]};
    return static_cast<std::uint32_t>((v * 255 + maxval / 2) / maxval);
  };
  Image image;
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  image.pixels.resize(count);
  for (size_t i = 0; i < count; ++i) {
    image.pixels[i] = (value(3 * i) << 16) | (value(3 * i + 1) << 8) | value(3 * i + 2);
  }
  return image;
}

std::optional<Image> readPicture(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char magic[2] = {};
  in.read(magic, 2);
  // A missing file or one under two bytes fails the read and goes to readPng, which returns empty
  // for it.
  if (in && magic[0] == 'P' && magic[1] == '6') return readPpm(path);
  return readPng(path);
}

}  // namespace harness
