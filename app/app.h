// The application shell: the program's window and the key commands, its
// whole user interface.
#ifndef SHAPES_APP_APP_H
#define SHAPES_APP_APP_H

// Opens /dev/null on any of the standard streams that the process was
// started without, before anything else can take their descriptors.
void keepStandardStreamsOpen();

// Ends the program with status 2 and a one-line message on a -geometry that
// GLUT would mishandle (no value, not a geometry, no area, larger than the
// renderer draws); gives a position without a size GLUT's default size.
void checkGlutOptions(int argc, char** argv);

// Opens the one window, titled and double-buffered RGB, asks for full
// screen, wires the GLUT callbacks and sets the render state. GLUT must be
// initialised; its main loop comes next.
void openWindow();

// Character keys: Escape ends the program with status 0.
void handleKey(unsigned char key, int x, int y);

// Special keys: Up asks for full screen, Down for a 500x500 window at (25, 25).
void handleSpecialKey(int key, int x, int y);

#endif
