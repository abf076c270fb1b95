/*
 * Opens the demo's window, then replaces its drawScene callbacks with `frame`.
 */
#include "bench/reference.h"

#include "app/app.h"
#include "render/gl.h"

void runReference(int argc, char** argv, void (*frame)()) {
  glutInit(&argc, argv);
  openWindow(argv[0]);
  glutDisplayFunc(frame);
  glutIdleFunc(frame);
  glutMainLoop();
}
