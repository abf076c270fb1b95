// Key commands. The pointer position is ignored, and so are the modifiers:
// the key code alone decides.
#include <cstdlib>

#include "app/app.h"
#include "render/gl.h"

// Escape quits at once; every other character key does nothing.
void handleKey(unsigned char key, int, int) {
  switch (key) {
    case 27:
      std::exit(0);
    default:
      break;
  }
}

// Up: full screen. Down: the fixed window, whatever the current mode.
void handleSpecialKey(int key, int, int) {
  switch (key) {
    case GLUT_KEY_UP:
      glutFullScreen();
      break;
    case GLUT_KEY_DOWN:
      glutReshapeWindow(500, 500);
      glutPositionWindow(25, 25);
      break;
    default:
      break;
  }
}
