// What a person can do to a window: keys through XTest, and the moves,
// resizes and closing that a window manager carries out when asked.
#ifndef SHAPES_HARNESS_INPUT_H
#define SHAPES_HARNESS_INPUT_H

#include <X11/Xlib.h>

#include <initializer_list>

#include "harness/window_queries.h"

namespace harness {

// Presses and releases `key` through XTest, holding `modifiers` meanwhile.
// Returns false when the keyboard map has no key for one of them.
bool tapKey(Display* display, unsigned long key,
            std::initializer_list<unsigned long> modifiers = {});
// Presses or releases one key through XTest.
bool sendKey(Display* display, unsigned long key, bool press);

// Moves the pointer to the middle of `window` through XTest, as a person
// points at a window where focus follows the pointer.
void pointAt(Display* display, Window window);

// Asks the window manager to move and resize the frame (_NET_MOVERESIZE_WINDOW).
void moveResize(Display* display, Window window, const Rect& frame);
// Asks the window manager to close the window (_NET_CLOSE_WINDOW).
void closeWindow(Display* display, Window window);

}  // namespace harness

#endif
