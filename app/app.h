// The application shell: the program's window and the key commands, its
// whole user interface.
#ifndef SHAPES_APP_APP_H
#define SHAPES_APP_APP_H

// On X11, opens /dev/null on any of the standard streams that the process
// was started without, before the X connection can take its descriptor.
// Elsewhere it does nothing.
void keepStandardStreamsOpen();

// On X11, ends the program with status 2 and a one-line message on a
// -geometry that GLUT would mishandle (no value, not a geometry, no area,
// larger than the renderer draws), and gives a position without a size
// GLUT's default size. Elsewhere (Windows, the browser) it does nothing.
void checkGlutOptions(int argc, char** argv);

// On X11, gives the window GLUT has just made its class (instance from
// RESOURCE_NAME, else `program`'s base name; class ShapesDemo), its icon,
// and its process id and machine. Elsewhere it does nothing.
void setWindowIdentity(const char* program);

// Opens the one window, titled and double-buffered RGB, gives it its
// identity as `program` (argv[0]), asks for full screen, wires the GLUT
// callbacks and sets the render state. GLUT must be initialised; its main
// loop comes next.
void openWindow(const char* program);

// Character keys: Escape ends the program with status 0.
void handleKey(unsigned char key, int x, int y);

// Special keys: Up asks for full screen, Down for a 500x500 window at (25, 25).
void handleSpecialKey(int key, int x, int y);

#endif
