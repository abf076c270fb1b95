// A virtual desktop for driving a GLUT program as a person would: its own
// X server (Xvfb unless asked otherwise) with a window manager of its
// choice (openbox unless asked otherwise, or a Wayland compositor with
// Xwayland), child processes that cannot outlive their parent, and what a
// person can see of a window (title, geometry, full-screen state, pixels)
// or do to it (keys, moves, resizes, closing); and the scene a correct
// frame shows.
#ifndef SHAPES_DESKTOP_DESKTOP_H
#define SHAPES_DESKTOP_DESKTOP_H

#include "desktop/command.h"   // the harness's commands' shared options
#include "desktop/input.h"     // keys, moves, resizes, closing
#include "desktop/managers.h"  // the window managers and how each starts
#include "desktop/pixels.h"    // a window's pixels, frames, PNG files
#include "desktop/process.h"   // child processes, deadlines, temporary files
#include "desktop/scene.h"     // what a correct frame shows, and the wait for it
#include "desktop/server.h"    // the X server and its window manager
#include "desktop/servers.h"   // the X servers and how each starts
#include "desktop/windows.h"   // titles, geometry, full-screen state

#endif
