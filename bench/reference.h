// What the benchmark's reference programs share with the demo: the same
// kind of window (double-buffered RGB, full screen from the start), a frame
// drawn on every idle pass, Escape to quit.
#ifndef SHAPES_BENCH_REFERENCE_H
#define SHAPES_BENCH_REFERENCE_H

// Opens the window titled `title`, draws `frame` as display and idle
// callback, uses `reshape` when given (GLUT's default otherwise), and runs
// GLUT's loop.
void runReference(int argc, char** argv, const char* title, void (*frame)(),
                  void (*reshape)(int, int) = nullptr);

#endif
