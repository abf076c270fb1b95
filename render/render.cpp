// The scene: a red triangle left of centre and a light blue square right of
// it, both flat, six units in front of the eye, on black.
#include "render/render.h"

#include "render/gl.h"

void initRenderState() {
  glShadeModel(GL_FLAT);
  glCullFace(GL_BACK);
  glEnable(GL_CULL_FACE);
  glClearColor(0.0f, 0.0f, 0.0f, 0.5f);
  glEnable(GL_COLOR_MATERIAL);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
}

// A zero height counts as one, so the aspect ratio is then the width itself.
void reshapeView(int width, int height) {
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  if (height == 0) {
    gluPerspective(80.0, static_cast<double>(width), 1.0, 5000.0);
  } else {
    gluPerspective(80.0, static_cast<double>(width) / height, 1.0, 5000.0);
  }
}

// Each shape is placed from identity; both wind counter-clockwise, so both
// face the eye and survive back-face culling.
void drawScene() {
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

  glLoadIdentity();
  glTranslatef(1.5f, 0.0f, -6.0f);
  glBegin(GL_QUADS);
  glColor3f(0.5f, 0.5f, 1.0f);
  glVertex3f(1.0f, 1.0f, 0.0f);
  glVertex3f(-1.0f, 1.0f, 0.0f);
  glVertex3f(-1.0f, -1.0f, 0.0f);
  glVertex3f(1.0f, -1.0f, 0.0f);
  glEnd();

  glutSwapBuffers();
}
