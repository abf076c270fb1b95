// What the process is started with, made safe before GLUT sees it. freeglut
// takes the size of -geometry from memory that XParseGeometry leaves unset
// when the value has no size, and a window too large for the renderer
// crashes it; a closed standard stream lets the X connection take its
// descriptor. These checks are not options of the program's own: every
// valid value reaches glutInit unchanged.
#include "app/app.h"

// Both are checked where the program runs on X11, where they were found:
// the Windows build has no Xlib to parse with, and a page has neither a
// command line nor standard streams.
#ifdef SHAPES_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#endif

namespace {

#ifdef SHAPES_X11
// Ends the program with status 2, the usual one for a usage error.
[[noreturn]] void failUsage(const char* program, const std::string& problem) {
  std::fprintf(stderr, "%s: %s; give -geometry WIDTHxHEIGHT[+X+Y] or +X+Y\n", program,
               problem.c_str());
  std::exit(2);
}

// Whether the renderer can hold a window of `width` by `height`. X sizes are
// 16-bit (65535 at most); Mesa's llvmpipe keeps each side rounded up to its
// 64-pixel tiles at 4 bytes a pixel and crashes once that reaches 4 GiB, so
// 32704x32704 is the largest square it draws.
bool drawable(unsigned int width, unsigned int height) {
  auto tiled = [](unsigned long long side) { return (side + 63) / 64 * 64; };
  return width <= 65535 && height <= 65535 && tiled(width) * tiled(height) * 4 < (1ull << 32);
}

// Checks one -geometry value as freeglut will parse it. A position without
// a size gets GLUT's default size, 300x300, in `argument`'s place.
void checkGeometry(const char* program, char*& argument) {
  int x = 0;
  int y = 0;
  unsigned int width = 0;
  unsigned int height = 0;
  const int mask = XParseGeometry(argument, &x, &y, &width, &height);
  const std::string quoted = std::string("-geometry '") + argument + "'";
  const int size = mask & (WidthValue | HeightValue);
  if (mask == 0 || (size != 0 && size != (WidthValue | HeightValue))) {
    failUsage(program, quoted + " is not a geometry");
  }
  if (size == 0) {
    // Kept for as long as the argument vector, which GLUT reads in glutInit.
    const std::string complete = "300x300" + std::string(argument + (*argument == '=' ? 1 : 0));
    argument = new char[complete.size() + 1];
    std::memcpy(argument, complete.c_str(), complete.size() + 1);
    return;
  }
  if (width == 0 || height == 0) failUsage(program, quoted + " has no area");
  if (!drawable(width, height)) {
    failUsage(program, quoted + " is larger than the renderer can draw (32704x32704 at most)");
  }
}
#endif

}  // namespace

void keepStandardStreamsOpen() {
#ifdef SHAPES_X11
  // open() takes the lowest free descriptor, which is the closed one.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) open("/dev/null", O_RDWR);
  }
#endif
}

void checkGlutOptions(int argc, char** argv) {
#ifdef SHAPES_X11
  const char* program = argc > 0 ? argv[0] : "shapes-demo";
  // freeglut's own reading: -display takes the next word, whatever it is.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-display") == 0) {
      ++i;
    } else if (std::strcmp(argv[i], "-geometry") == 0) {
      if (++i >= argc) failUsage(program, "-geometry needs a value");
      checkGeometry(program, argv[i]);
    }
  }
#else
  (void)argc;
  (void)argv;
#endif
}
