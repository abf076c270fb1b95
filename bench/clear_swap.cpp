// The floor of a frame's cost: the same kind of window as the demo
// (double-buffered RGB, full screen from the start), cleared and swapped on
// every idle pass and nothing else. Escape quits.
#include <cstdlib>

#include "render/gl.h"

// Clears and shows; the whole of a frame.
void clearAndSwap() {
  glClear(GL_COLOR_BUFFER_BIT);
  glutSwapBuffers();
}

// Escape quits, as in the demo.
void quitOnEscape(unsigned char key, int, int) {
  if (key == 27) std::exit(0);
}

int main(int argc, char** argv) {
  glutInit(&argc, argv);
  glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB);
  glutCreateWindow("clear and swap");
  glutFullScreen();
  glutDisplayFunc(clearAndSwap);
  glutKeyboardFunc(quitOnEscape);
  glutIdleFunc(clearAndSwap);
  glutMainLoop();
}
