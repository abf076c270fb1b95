/*
 * Runs child programs, waits on conditions by polling, and reads process memory figures and files.
 * Process::wait and waitUntilSteady are both built on waitUntil. A child is reaped only in
 * Process::running, which stores the raw wait status in status_; from then on its pid is no longer
 * signalled.
 */
#include "desktop/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace desktop {

namespace {

using Clock = std::chrono::steady_clock;

// The number of kB on the line of /proc/PID/`file` that starts with
// `field`; -1 when there is none.
long procKiB(pid_t pid, const std::string& file, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  std::string line;
  while (std::getline(in, line)) {
    // atol skips the padding and stops at the unit, so "VmHWM:   5120 kB" gives 5120. A process
    // that is gone has no file to open, and the result is -1.
    if (line.compare(0, field.size(), field) == 0) return std::atol(line.c_str() + field.size());
  }
  return -1;
}

}  // namespace

bool waitUntil(const std::function<bool()>& done, milliseconds timeout, milliseconds step) {
  auto deadline = Clock::now() + timeout;
  for (;;) {
    // Tested before the deadline, so a zero timeout still gets one try, and a condition met during
    // the last sleep counts.
    if (done()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(step);
  }
}

bool waitUntilSteady(const std::function<bool()>& state, milliseconds hold, milliseconds timeout,
                     milliseconds step) {
  auto since = Clock::now();
  return waitUntil(
      [&] {
        // Each false sample restarts the hold: with hold 100 ms and a false at 40 ms, success
        // comes after 140 ms at the earliest. Changes between samples go unseen.
        if (!state()) since = Clock::now();
        return Clock::now() - since > hold;
      },
      timeout, step);
}

Process::Process(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                 const Streams& streams) {
  if (argv.empty()) throw std::invalid_argument("Process: no program");
  // Everything the child needs is prepared before fork: after it, only
  // async-signal-safe calls.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> envStrings;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    // An inherited variable that env also sets is left out, so the child sees a single value for
    // it.
    for (const auto& extra : env) replaced |= extra.substr(0, extra.find('=')) == name;
    if (!replaced) envStrings.push_back(entry);
  }
  envStrings.insert(envStrings.end(), env.begin(), env.end());
  std::vector<char*> envp;
  // Pointers are taken only once envStrings is complete, since growing it could move the strings.
  for (auto& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);
  int out = open(streams.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  int err = open(streams.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (out < 0 || err < 0 || in < 0) throw std::runtime_error("Process: cannot open its streams");
  pid_t parent = getpid();

  pid_ = fork();
  if (pid_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl took effect, no death signal would come; a changed parent
    // pid reveals that.
    if (getppid() != parent) _exit(127);
    // Leads a group of its own, which lets the destructor kill its descendants by -pid_.
    setpgid(0, 0);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // Clearing close-on-exec lets this one descriptor survive into the program; a negative keepFd
    // means none.
    if (streams.keepFd >= 0) fcntl(streams.keepFd, F_SETFD, 0);
    execvpe(args[0], args.data(), envp.data());
    // Reached only when exec fails, which the parent sees as exit status 127 and not as an
    // exception.
    _exit(127);
  }
  close(out);
  close(err);
  close(in);
  if (pid_ < 0) throw std::runtime_error("Process: fork failed");
}

Process::~Process() {
  // Its process group goes too (a window manager's session bus, a
  // compositor's Xwayland), while the unreaped child still holds the group.
  if (!status_) {
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    // Reaps the killed child so that no zombie is left, giving up after five seconds.
    wait(milliseconds(5000));
  }
}

bool Process::running() {
  if (status_) return false;
  int status = 0;
  // WNOHANG returns 0 while the child runs, leaving status_ empty.
  pid_t r = waitpid(pid_, &status, WNOHANG);
  if (r == pid_) status_ = status;
  return !status_;
}

std::optional<int> Process::wait(milliseconds timeout) {
  waitUntil([&] { return !running(); }, timeout, milliseconds(2));
  return status_;
}

void Process::signal(int signal) {
  // running() reaps a finished child first, so the signal cannot hit a reused pid. It goes to the
  // child alone, not its group.
  if (running()) ::kill(pid_, signal);
}

long peakRssKiB(pid_t pid) { return procKiB(pid, "status", "VmHWM:"); }

long residentKiB(pid_t pid) { return procKiB(pid, "smaps_rollup", "Rss:"); }

std::string describeStatus(int status) {
  // Takes the raw wait status, not an exit code: 256 reads "exit 1" and 9 reads "signal 9".
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

std::string readFile(const std::string& path) {
  // A file that cannot be opened yields an empty string, just as an empty file does.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "desktop-XXXXXX").string();
  // mkdtemp fills in the X's in place, so pattern then holds the real path.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("TempDir: mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // Selects the overload that reports errors here, as a destructor must not throw.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace desktop
