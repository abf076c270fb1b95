#include "bench/reference.h"

#include <cstdlib>

#include "render/gl.h"

// Escape quits, as in the demo.
static void quitOnEscape(unsigned char key, int, int) {
  if (key == 27) std::exit(0);
}

void runReference(int argc, char** argv, const char* title, void (*frame)(),
                  void (*reshape)(int, int)) {
  glutInit(&argc, argv);
  glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB);
  glutCreateWindow(title);
  glutFullScreen();
  glutDisplayFunc(frame);
  if (reshape != nullptr) glutReshapeFunc(reshape);
  glutKeyboardFunc(quitOnEscape);
  glutIdleFunc(frame);
  glutMainLoop();
}
