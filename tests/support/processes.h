// The machine's processes as /proc shows them, for the tests of what a
// killed test leaves behind.
#ifndef SHAPES_TESTS_SUPPORT_PROCESSES_H
#define SHAPES_TESTS_SUPPORT_PROCESSES_H

#include <sys/types.h>

#include <set>
#include <string>
#include <vector>

// A process as /proc shows it.
struct Running {
  pid_t pid = 0;
  pid_t parent = 0;
  std::string started;  // its start time, which tells it from a later one of the same pid
  std::string name;
  bool zombie = false;
  std::vector<std::string> environment;
};

// Every process there is now.
std::vector<Running> running();
// Whether its environment holds `entry`.
bool carries(const Running& r, const std::string& entry);
// `roots` and those of `all` that descend from one of them.
std::set<pid_t> descendants(const std::set<pid_t>& roots, const std::vector<Running>& all);
// Whether the process `pid` has gone, or is a zombie that no longer runs.
bool ended(pid_t pid);

#endif
