// The key commands: the program's whole user interface.
#ifndef SHAPES_APP_APP_H
#define SHAPES_APP_APP_H

// Character keys: Escape ends the program with status 0.
void handleKey(unsigned char key, int x, int y);

// Special keys: Up asks for full screen, Down for a 500x500 window at (25, 25).
void handleSpecialKey(int key, int x, int y);

#endif
