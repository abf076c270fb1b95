// The keeper between the harness and each child it starts: a process of
// its own that the child's whole tree (its children, theirs, and whatever
// they leave behind) stays under, and that ends that tree when the harness
// lets go of it or dies, however it dies.
#ifndef SHAPES_HARNESS_KEEPER_H
#define SHAPES_HARNESS_KEEPER_H

#include <sys/types.h>

namespace harness {

// What the keeper starts, all prepared before fork.
struct Launch {
  char* const* argv;  // the program and its arguments
  char* const* envp;  // its whole environment
  int in;             // its standard input, output and error
  int out;
  int err;
  int keepFd;  // one more descriptor it inherits; -1: none
};

// Run in a child just forked from the harness, it becomes the keeper: a
// child subreaper in a process group of its own, which starts `launch`'s
// program and sends on `channel` (a SOCK_SEQPACKET socket) the program's
// pid_t (-1 when it could not be forked), then its wait status once it has
// ended. When the other end of `channel` closes, because the harness let go
// of the program or died, the keeper kills (SIGKILL) the program and every
// process descended from it, reaps them and exits. Only async-signal-safe
// calls: the harness may have other threads.
[[noreturn]] void keep(const Launch& launch, int channel);

}  // namespace harness

#endif
