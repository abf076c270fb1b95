// The X11 test harness: a virtual desktop for driving a GLUT program as a person would: its own
// X server (Xvfb unless asked otherwise) with a window manager of its
// choice (openbox unless asked otherwise, or a Wayland compositor with
// Xwayland), child processes that cannot outlive their parent, and what a
// person can see of a window (title, geometry, full-screen state, pixels)
// or do to it (keys, moves, resizes, closing); and the scene a correct
// frame shows.
#ifndef SHAPES_HARNESS_HARNESS_H
#define SHAPES_HARNESS_HARNESS_H

#include "harness/command.h"          // the commands' --size and their check of PNG and PPM files
#include "harness/guest.h"            // a booted guest: its screen, keys and serial console
#include "harness/icon.h"             // what the program's icon looks like
#include "harness/input.h"            // keys, moves, resizes, closing
#include "harness/keeper.h"           // the keeper that ends a child's whole tree
#include "harness/pixels.h"           // a window's pixels, frames, PNG and PPM files
#include "harness/process.h"          // child processes, deadlines, temporary files
#include "harness/recipe.h"           // docs/kiosk.md's commands and the kiosk's unit
#include "harness/scene.h"            // what a correct frame shows, and the wait for it
#include "harness/virtual_desktop.h"  // the virtual desktop: an X server and its window manager
#include "harness/window_managers.h"  // the window managers and how each starts
#include "harness/window_queries.h"   // titles, geometry, full-screen state, class, icons
#include "harness/x11.h"              // Xlib helpers: atoms, properties, the window tree
#include "harness/x_servers.h"        // the X servers and how each starts

#endif
