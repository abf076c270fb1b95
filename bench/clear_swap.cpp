// The floor of a frame's cost: the demo's own window, cleared and swapped
// on every idle pass and nothing else. Escape quits.
#include "bench/reference.h"
#include "render/gl.h"

// Clears and shows; the whole of a frame.
void clearAndSwap() {
  glClear(GL_COLOR_BUFFER_BIT);
  glutSwapBuffers();
}

int main(int argc, char** argv) { runReference(argc, argv, clearAndSwap); }
