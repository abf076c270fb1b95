// The window's identity on X11, set as soon as GLUT has made the window:
// its class (WM_CLASS), its icon (_NET_WM_ICON), its process and machine
// (_NET_WM_PID, WM_CLIENT_MACHINE). freeglut sets no class and no icon,
// and the process and machine only under an EWMH window manager; desktops
// match windows to their desktop entries by the class.
#include "app/app.h"

#ifdef SHAPES_X11
#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "icon/icon_picture.h"
#endif

namespace {

#ifdef SHAPES_X11
// Whether (x, y) lies inside `polygon`, by the even-odd rule.
bool inside(const IconPolygon& polygon, double x, double y) {
  bool in = false;
  for (int i = 0, j = polygon.count - 1; i < polygon.count; j = i++) {
    const auto& a = polygon.corners[i];
    const auto& b = polygon.corners[j];
    if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y)) in = !in;
  }
  return in;
}

// The picture's colour at (x, y), in its frame's units: the frontmost
// polygon's there.
unsigned long colourAt(double x, double y) {
  unsigned long rgb = 0;
  for (const auto& polygon : ICON_POLYGONS) {
    if (inside(polygon, x, y)) rgb = polygon.rgb;
  }
  return rgb;
}

// Appends the icon at `size` pixels as _NET_WM_ICON holds it: the width and
// height, then opaque 0xAARRGGBB pixels row by row from the top, each the
// mean of 4x4 samples of the picture.
void appendIcon(std::vector<unsigned long>& data, int size) {
  data.push_back(size);
  data.push_back(size);
  const double unit = ICON_FRAME / size;
  for (int row = 0; row < size; ++row) {
    for (int column = 0; column < size; ++column) {
      unsigned long sums[3] = {0, 0, 0};
      for (int sample = 0; sample < 16; ++sample) {
        const unsigned long rgb = colourAt((column + (sample % 4 + 0.5) / 4) * unit,
                                           (row + (sample / 4 + 0.5) / 4) * unit);
        for (int channel = 0; channel < 3; ++channel)
          sums[channel] += rgb >> (16 - 8 * channel) & 0xff;
      }
      unsigned long argb = 0xff000000ul;
      for (int channel = 0; channel < 3; ++channel)
        argb |= (sums[channel] + 8) / 16 << (16 - 8 * channel);
      data.push_back(argb);
    }
  }
}

// ICCCM's instance name: RESOURCE_NAME where it is set, else the name the
// program was started by, without its directories.
std::string instanceName(const char* program) {
  const char* resource = std::getenv("RESOURCE_NAME");
  if (resource != nullptr && *resource != '\0') return resource;
  if (program == nullptr || *program == '\0') return "shapes-demo";
  const char* slash = std::strrchr(program, '/');
  return slash != nullptr ? slash + 1 : program;
}

// WM_CLASS: the instance, and the class the desktop entry names as its
// StartupWMClass.
void setClass(Display* display, Window window, const char* program) {
  std::string instance = instanceName(program);
  std::string className = "ShapesDemo";
  XClassHint hint;
  hint.res_name = &instance[0];
  hint.res_class = &className[0];
  XSetClassHint(display, window, &hint);
}

// _NET_WM_ICON: the picture at the sizes taskbars, title bars and window
// switchers ask for.
void setIcon(Display* display, Window window) {
  std::vector<unsigned long> data;
  for (int size : {16, 32, 48, 128}) appendIcon(data, size);
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(data.data()),
                  static_cast<int>(data.size()));
}

// _NET_WM_PID and WM_CLIENT_MACHINE, which only mean something together.
void setProcess(Display* display, Window window) {
  const unsigned long pid = static_cast<unsigned long>(getpid());
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  char* names[] = {host};
  XTextProperty machine;
  if (XStringListToTextProperty(names, 1, &machine) != 0) {
    XSetWMClientMachine(display, window, &machine);
    XFree(machine.value);
  }
}
#endif

}  // namespace

void setWindowIdentity(const char* program) {
#ifdef SHAPES_X11
  // GLUT has made the new window's context current.
  Display* display = glXGetCurrentDisplay();
  const Window window = glXGetCurrentDrawable();
  if (display == nullptr || window == 0) return;
  setClass(display, window, program);
  setIcon(display, window);
  setProcess(display, window);
  XFlush(display);
#else
  (void)program;
#endif
}
