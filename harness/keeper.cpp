#include "harness/keeper.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <initializer_list>
#include <new>

namespace harness {

namespace {

constexpr int MAX_PROCESSES = 8192;

// Writes `n` in decimal at `out`; returns the end.
char* decimal(char* out, long n) {
  char digits[24];
  int k = 0;
  do {
    digits[k++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  while (k > 0) *out++ = digits[--k];
  return out;
}

// The parent of process `pid`, from /proc/PID/stat; -1 when it is gone.
pid_t parentOf(pid_t pid) {
  char path[32] = "/proc/";
  char* end = decimal(path + 6, pid);
  for (char c : "/stat") *end++ = c;
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char text[512];
  ssize_t n = read(fd, text, sizeof text);
  close(fd);
  // "PID (NAME) STATE PPID ...", where NAME may hold any character.
  ssize_t at = n - 1;
  while (at >= 0 && text[at] != ')') --at;
  if (at < 0 || at + 4 >= n) return -1;
  at += 4;  // past ") S "
  long parent = 0;
  while (at < n && text[at] >= '0' && text[at] <= '9') parent = parent * 10 + (text[at++] - '0');
  return static_cast<pid_t>(parent);
}

// The keeper's descendants, as /proc shows them.
struct Tree {
  pid_t self = 0;
  pid_t members[MAX_PROCESSES];
  int size = 0;
  // What /proc lists: each process and its parent.
  pid_t pids[MAX_PROCESSES];
  pid_t parents[MAX_PROCESSES];
  int count = 0;
  alignas(8) char entries[16384];

  bool holds(pid_t pid) const {
    if (pid == self) return true;
    for (int i = 0; i < size; ++i) {
      if (members[i] == pid) return true;
    }
    return false;
  }

  void scan() {
    count = 0;
    int dir = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    for (;;) {
      ssize_t n = getdents64(dir, entries, sizeof entries);
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const dirent64*>(entries + at);
        at += e->d_reclen;
        long pid = 0;
        const char* c = e->d_name;
        while (*c >= '0' && *c <= '9') pid = pid * 10 + (*c++ - '0');
        if (c == e->d_name || *c != '\0' || count == MAX_PROCESSES) continue;
        pid_t parent = parentOf(static_cast<pid_t>(pid));
        if (parent < 0) continue;
        pids[count] = static_cast<pid_t>(pid);
        parents[count++] = parent;
      }
    }
    close(dir);
    // A parent may be listed after its children.
    size = 0;
    for (bool grew = true; grew;) {
      grew = false;
      for (int i = 0; i < count && size < MAX_PROCESSES; ++i) {
        if (holds(parents[i]) && !holds(pids[i])) {
          members[size++] = pids[i];
          grew = true;
        }
      }
    }
  }

  // Kills `pid` if it is still one of the tree, and not a process that
  // took its number since the scan.
  void kill(pid_t pid) const {
#ifdef SYS_pidfd_open
    int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd >= 0) {
      if (holds(parentOf(pid))) syscall(SYS_pidfd_send_signal, fd, SIGKILL, nullptr, 0);
      close(fd);
      return;
    }
    if (errno != ENOSYS) return;
#endif
    ::kill(pid, SIGKILL);
  }
};

// The program the keeper started.
struct Child {
  pid_t pid = -1;
  bool ended = false;
  bool reported = false;
  int status = 0;
};

// Reaps every ended child: the program, and the orphans of its tree.
void reap(Child& child) {
  int status = 0;
  pid_t pid;
  while ((pid = waitpid(-1, &status, WNOHANG)) > 0) {
    if (pid == child.pid) {
      child.ended = true;
      child.status = status;
    }
  }
}

// Sends the program's wait status once, when it has ended; nothing
// happens when the harness has gone.
void report(int channel, Child& child) {
  if (!child.ended || child.reported) return;
  send(channel, &child.status, sizeof child.status, MSG_NOSIGNAL);
  child.reported = true;
}

// Kills the whole tree, again and again: what a dying process had not yet
// reaped comes to the keeper, a subreaper, and a fork can race a kill.
void endTree(Tree& tree, Child& child) {
  const timespec pause{0, 2000000};
  for (int round = 0; round < 5000; ++round) {
    reap(child);
    tree.scan();
    if (tree.size == 0) return;
    for (int i = 0; i < tree.size; ++i) tree.kill(tree.members[i]);
    nanosleep(&pause, nullptr);
  }
}

void closeRange(int from, int to) {
  if (from > to) return;
#ifdef SYS_close_range  // not in the headers before Linux 5.9
  if (syscall(SYS_close_range, from, to, 0) == 0) return;
#endif
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  for (long fd = from; fd <= to && fd < static_cast<long>(limit.rlim_cur); ++fd) {
    close(static_cast<int>(fd));
  }
}

// Closes every descriptor but the standard three, `a` and `b` (-1: none).
void closeAllBut(int a, int b) {
  if (a > b) {
    int t = a;
    a = b;
    b = t;
  }
  int from = 3;
  for (int keep : {a, b}) {
    if (keep < from) continue;
    closeRange(from, keep - 1);
    from = keep + 1;
  }
  closeRange(from, INT_MAX);
}

}  // namespace

void keep(const Launch& launch, int channel) {
  // A process group of its own: a signal to the harness's group (a
  // terminal's Ctrl-C, a runner's kill) leaves it to clean up.
  setpgid(0, 0);
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  // Its standard streams are the program's, so that nothing of the
  // harness's (a test runner's pipes) stays open in it.
  dup2(launch.in, 0);
  dup2(launch.out, 1);
  dup2(launch.err, 2);
  closeAllBut(channel, launch.keepFd);

  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigaction(SIGCHLD, &byDefault, nullptr);
  sigset_t childEnded, old;
  sigemptyset(&childEnded);
  sigaddset(&childEnded, SIGCHLD);
  sigprocmask(SIG_BLOCK, &childEnded, &old);
  int ended = signalfd(-1, &childEnded, SFD_CLOEXEC | SFD_NONBLOCK);

  // Its view of /proc is large for a stack, which is whichever thread's
  // forked the keeper.
  void* memory =
      mmap(nullptr, sizeof(Tree), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) _exit(1);
  Tree& tree = *new (memory) Tree;
  tree.self = getpid();
  Child child;
  child.pid = fork();
  if (child.pid == 0) {
    // Should the keeper be killed outright, the program goes with it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != tree.self) _exit(127);
    setpgid(0, 0);
    sigprocmask(SIG_SETMASK, &old, nullptr);
    if (launch.keepFd >= 0) fcntl(launch.keepFd, F_SETFD, 0);
    execvpe(launch.argv[0], launch.argv, launch.envp);
    _exit(127);
  }
  send(channel, &child.pid, sizeof child.pid, MSG_NOSIGNAL);
  if (launch.keepFd >= 0) close(launch.keepFd);
  if (child.pid < 0 || ended < 0) _exit(1);

  for (;;) {
    pollfd watched[2] = {{channel, POLLIN, 0}, {ended, POLLIN, 0}};
    if (poll(watched, 2, -1) < 0) continue;
    if (watched[1].revents != 0) {
      signalfd_siginfo info;
      while (read(ended, &info, sizeof info) > 0) {
      }
      reap(child);
      report(channel, child);
    }
    if (watched[0].revents != 0) {
      char byte;
      ssize_t n = recv(channel, &byte, 1, MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) break;
    }
  }
  // The harness let go, or died: the program and all it started go.
  if (!child.ended) ::kill(child.pid, SIGKILL);
  endTree(tree, child);
  report(channel, child);
  _exit(0);
}

}  // namespace harness
