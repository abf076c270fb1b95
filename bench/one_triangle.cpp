// A second reference, to tell the cost of drawing at all from the demo's
// own: the clear-and-swap window plus one red triangle, in the demo's own
// perspective. On a software renderer the first primitive is what makes the
// driver compile its shaders; drawing it is the point of this reference.
// Escape quits.
#include "bench/reference.h"
#include "render/gl.h"

// Clears, draws the one triangle and shows the frame.
void drawTriangle() {
  glClear(GL_COLOR_BUFFER_BIT);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(-1.5f, 0.0f, -6.0f);
  glBegin(GL_TRIANGLES);
  glColor3f(1.0f, 0.0f, 0.0f);
  glVertex3f(0.0f, 1.0f, 0.0f);
  glVertex3f(-1.0f, -1.0f, 0.0f);
  glVertex3f(1.0f, -1.0f, 0.0f);
  glEnd();
  glutSwapBuffers();
}

int main(int argc, char** argv) { runReference(argc, argv, drawTriangle); }
