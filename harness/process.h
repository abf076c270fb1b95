// Child processes that, with all they start, cannot outlive their parent,
// waiting with a deadline, and the files a test reads and writes.
#ifndef SHAPES_HARNESS_PROCESS_H
#define SHAPES_HARNESS_PROCESS_H

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace harness {

using std::chrono::milliseconds;

// Polls `done` every `step` until it holds or `timeout` has passed; returns
// whether it held. `done` is always tried at least once.
bool waitUntil(const std::function<bool()>& done, milliseconds timeout,
               milliseconds step = milliseconds(5));
// Polls `state` every `step` until it has held at every poll for `hold`, or
// `timeout` has passed; returns whether it held that long.
bool waitUntilSteady(const std::function<bool()>& state, milliseconds hold, milliseconds timeout,
                     milliseconds step = milliseconds(5));
// A state for waitUntilSteady: whether what `read` gives is what it gave
// at the poll before (the first time, at this call).
template <typename Read>
std::function<bool()> unchanged(Read read) {
  return [read, was = read()]() mutable {
    auto now = read();
    bool same = now == was;
    was = now;
    return same;
  };
}

// How a child's standard streams are wired.
struct Streams {
  std::string out = "/dev/null";  // file that receives standard output
  std::string err = "/dev/null";  // file that receives standard error
  int keepFd = -1;                // one descriptor of ours the child inherits
};

// A child process, in a process group of its own, under a keeper process
// (harness/keeper.h) that its whole tree stays under: its children, theirs,
// and whatever any of them leaves behind. When this object goes, or the
// process that made it dies however it dies (SIGKILL included), the keeper
// kills (SIGKILL) that whole tree, so no test leaves anything behind.
class Process {
 public:
  Process(const std::vector<std::string>& argv, const std::vector<std::string>& env,
          const Streams& streams = {});
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // The child's own process id (not the keeper's).
  pid_t pid() const { return pid_; }
  // Whether it still runs; takes its status once it has ended.
  bool running();
  // The wait status once it has ended within `timeout`, as waitpid gives it.
  std::optional<int> wait(milliseconds timeout);
  // Sends `signal`, if it still runs.
  void signal(int signal);

 private:
  pid_t pid_ = -1;
  pid_t keeper_ = -1;
  int channel_ = -1;  // to the keeper: it sends the child's status; closed, it ends the tree
  std::optional<int> status_;
};

// Peak resident memory (VmHWM) of a running process, in KiB; -1 if unknown.
long peakRssKiB(pid_t pid);

// Resident anonymous memory of a running process now (heap, stacks, the
// pages it wrote), counted page by page (smaps_rollup), in KiB; -1 if
// unknown. Its mapped files are left out: the kernel drops and reloads
// those pages as the machine's memory comes and goes.
long anonymousKiB(pid_t pid);

// "exit 0", "signal 9", ... for messages.
std::string describeStatus(int status);

// Reads a whole file; empty when there is none.
std::string readFile(const std::string& path);

// A fresh directory under the system's temporary directory, removed with
// everything in it when this goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace harness

#endif
