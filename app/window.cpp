// The program's window: everything between GLUT's initialisation and its
// main loop, so that the program, the tests' in-process window and the
// benchmark's references all open the same window the same way.
#include "app/app.h"
#include "render/gl.h"
#include "render/render.h"

constexpr char WINDOW_TITLE[] = "Tavirel OpenGL Quarnish; Kestrovan";

void openWindow(const char* program) {
  glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB);
  glutCreateWindow(WINDOW_TITLE);
  setWindowIdentity(program);
  glutFullScreen();

  glutDisplayFunc(drawScene);
  glutReshapeFunc(reshapeView);
  glutKeyboardFunc(handleKey);
  glutSpecialFunc(handleSpecialKey);
  glutIdleFunc(drawScene);

  initRenderState();
}
