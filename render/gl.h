// OpenGL, GLU and GLUT, from wherever the platform keeps them.
#ifndef SHAPES_RENDER_GL_H
#define SHAPES_RENDER_GL_H

#ifdef __APPLE__
#include <GLUT/glut.h>
#include <OpenGL/glu.h>
#else
#include <GL/glu.h>
#include <GL/glut.h>
#endif

#endif
