// A stand-in for a test that is killed half-way, by a time-out say: a
// process forked from the test that starts what it will own, reports, and
// waits to be killed.
#ifndef SHAPES_TESTS_SUPPORT_OWNER_H
#define SHAPES_TESTS_SUPPORT_OWNER_H

#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <functional>
#include <string>

// Given to what the owner runs: reports `line` to the test, then waits,
// with all that was started still held, until the owner is killed.
using Ready = std::function<void(const std::string& line)>;

// The owner once it has called `ready`, and the line it reported (empty
// when `start` failed or returned without calling it; its error goes to
// standard error).
struct Owner {
  pid_t pid = -1;
  std::string report;
};

inline Owner startOwner(const std::function<void(const Ready& ready)>& start) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  Owner owner;
  owner.pid = fork();
  if (owner.pid == 0) {
    close(fds[0]);
    try {
      start([&](const std::string& line) {
        std::string text = line + "\n";
        if (write(fds[1], text.data(), text.size()) < 0) _exit(2);
        for (;;) pause();
      });
    } catch (const std::exception& e) {
      std::fprintf(stderr, "the owner could not start: %s\n", e.what());
    }
    _exit(1);
  }
  close(fds[1]);
  char buffer[256];
  ssize_t n;
  while (owner.pid > 0 && (n = read(fds[0], buffer, sizeof buffer)) > 0) {
    owner.report.append(buffer, static_cast<size_t>(n));
    if (owner.report.back() == '\n') break;
  }
  close(fds[0]);
  if (!owner.report.empty() && owner.report.back() == '\n') owner.report.pop_back();
  return owner;
}

#endif
