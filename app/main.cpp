// A red triangle and a light blue square in perspective, redrawn without
// pause in a full-screen GLUT window.
//
// Keys:
//   Escape      quit (status 0)
//   Up arrow    full screen
//   Down arrow  a 500x500 window at (25, 25)
//
// The command line belongs to GLUT; the program has no options of its own,
// and only checks GLUT's -geometry before GLUT reads it.
#include "app/app.h"
#include "render/gl.h"

int main(int argc, char** argv) {
  keepStandardStreamsOpen();
  checkGlutOptions(argc, argv);
  glutInit(&argc, argv);
  openWindow(argv[0]);
  glutMainLoop();
}
