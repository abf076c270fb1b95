// Loaded into a process (LD_PRELOAD), holds back its exit by
// SHAPES_SLOW_EXIT_MS milliseconds among its exit handlers: a loaded
// machine's slow exit, made at will.
#include <unistd.h>

#include <cstdlib>

namespace {

__attribute__((destructor)) void slowExit() {
  if (const char* ms = std::getenv("SHAPES_SLOW_EXIT_MS"))
    usleep(static_cast<useconds_t>(std::atoi(ms)) * 1000);
}

}  // namespace
