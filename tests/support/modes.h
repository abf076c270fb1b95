// The window's modes as a person sees them on the desktop, and how a
// desktop may depart from what the program asked for.
#ifndef SHAPES_TESTS_SUPPORT_MODES_H
#define SHAPES_TESTS_SUPPORT_MODES_H

#include <X11/Xlib.h>

#include <optional>
#include <string>

#include "harness/pixels.h"
#include "harness/window_queries.h"

namespace modes {

// How far a frame that the window manager does not draw lies up and left
// of the client: under Wine, Windows' own frame, whose corner is where
// GLUT places the window.
struct FrameInset {
  int left = 0;
  int top = 0;
};

// What a person sees of a window at one moment.
struct Seen {
  bool marked = false;   // the manager has it full screen (_NET_WM_STATE_FULLSCREEN)
  harness::Rect client;  // the client area
  harness::Rect frame;   // the visible frame
  bool operator==(const Seen& o) const {
    return marked == o.marked && client == o.client && frame == o.frame;
  }
};
// The window as it is now; nothing when it is gone.
std::optional<Seen> see(Display* display, Window window);
// The window as a picture of the whole screen shows it, where nothing
// else tells its geometry (a booted guest's screen): the client where the
// picture shows the scene (harness::sceneIn), the visible frame the client
// grown by the desktop's `decoration`: its title bar above, its side
// borders left, right and below. A picture holds no window state: the window counts as marked full
// screen when its client covers the screen, which on a desktop that keeps
// its top bar over other windows only a full-screen window does, and then
// has no frame. Nothing when the picture shows no scene.
std::optional<Seen> seeInPicture(const harness::Image& screen, const FrameInset& decoration);
// "client ..., frame ..., full screen", for messages.
std::string toString(const Seen& s);
// Whether its frame agrees with its state on a `width` by `height` screen,
// as a person sees a window once the manager is done with it: of a window
// marked full screen, no part of the frame shows on the screen beyond the
// client. mutter 48 marks a window full screen some time before its frames
// client (mutter-x11-frames) takes the title away: until then the client
// sits under the title, inside a frame that covers the screen. (awesome
// keeps its title's extents on a full-screen window, the title above the
// screen.) No look of the window matches one that has not settled.
bool settled(const Seen& s, int width, int height);

// What a step should end in: what was asked for, or a desktop's named
// departure from it.
struct Look {
  enum Kind {
    ASKED,         // full screen as asked (marked, covering the screen), or the asked
                   // client size with the visible frame's corner where asked
    AT,            // not marked; the client `at`'s size, the visible frame's corner at `at`'s
    SCREEN_SIZED,  // not marked; a client of the screen's size, its corner at `at`'s
    TILE,          // not marked; the visible frame covers the screen
    PLACED,        // not marked; the asked size, the visible frame's corner not where asked
    RESTORED,      // not marked; the client's size from before full screen, the corner at `at`'s
    UNCHANGED,     // as it was before the step
  } kind = ASKED;
  harness::Rect at;      // for AT, SCREEN_SIZED, RESTORED
  std::string why;       // the departure's cause, for every kind but ASKED
  bool orAsked = false;  // as asked is right too: which one comes depends on timing
};
// "as asked", or what a departure looks like and why, for messages and tables.
std::string describe(const Look& look);

// What a step asked for and what was there before it.
// Its fields are set by name: a field added here takes its default
// wherever a context does not set it.
struct Context {
  int screenWidth = 0;
  int screenHeight = 0;
  std::optional<harness::Rect> asked;  // the corner and client size asked for; none: full screen
  Seen before;                         // the window before the step
  harness::Rect restored;              // the client's size when it last went full screen
  // Where GLUT's position lies, when not at the visible frame's corner.
  std::optional<FrameInset> inset;
};
// Whether `now` is what `look` says, given `context`.
bool matches(const Seen& now, const Look& look, const Context& context);

// The window after Down, as asked: a 500x500 client, not full screen, the
// visible frame's corner at (25, 25).
bool isFixedWindow(Display* display, Window window);
// Full screen as asked: marked so, covering a `width` by `height` screen.
bool isFullScreenOf(Display* display, Window window, int width, int height);

}  // namespace modes

#endif
