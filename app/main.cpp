// A red triangle and a light blue square in perspective, redrawn without
// pause in a full-screen GLUT window.
//
// Keys:
//   Escape      quit (status 0)
//   Up arrow    full screen
//   Down arrow  a 500x500 window at (25, 25)
//
// The command line belongs to GLUT; the program has no options of its own.
#include "app/app.h"
#include "render/gl.h"
#include "render/render.h"

constexpr char WINDOW_TITLE[] = "Tavirel OpenGL Quarnish; Kestrovan";

int main(int argc, char** argv) {
  glutInit(&argc, argv);
  glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB);
  glutCreateWindow(WINDOW_TITLE);
  glutFullScreen();

  glutDisplayFunc(drawScene);
  glutReshapeFunc(reshapeView);
  glutKeyboardFunc(handleKey);
  glutSpecialFunc(handleSpecialKey);
  glutIdleFunc(drawScene);

  initRenderState();
  glutMainLoop();
}
