// What the benchmark's reference programs share with the demo: the
// program's own window (its title, display mode, full screen from the
// start, reshape, keys and render state), with a frame of the reference's
// own drawn on every idle pass.
#ifndef SHAPES_BENCH_REFERENCE_H
#define SHAPES_BENCH_REFERENCE_H

// Opens the program's window, draws `frame` as display and idle callback
// instead of the scene, and runs GLUT's loop.
void runReference(int argc, char** argv, void (*frame)());

#endif
