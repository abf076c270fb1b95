/*
 * Starts programs under a keeper process and watches them, with helpers for polling, memory
 * figures from /proc and temporary directories. The constructor forks the keeper and shares a
 * socket pair with it: the first message is the program's pid, the second its wait status. Holding
 * our end open is what keeps the program alive, so the destructor closes it and then waits for the
 * keeper. Waiting and signalling both go through running(), which collects the status.
 */
#include "harness/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "harness/keeper.h"

namespace harness {

namespace {

using Clock = std::chrono::steady_clock;

// The number of kB on the line of /proc/PID/`file` that starts with
// `field`; -1 when there is none.
long procKiB(pid_t pid, const std::string& file, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  std::string line;
  while (std::getline(in, line)) {
    // atol skips the blanks and stops at the unit, so "VmHWM:   5120 kB" gives 5120.
    if (line.compare(0, field.size(), field) == 0) return std::atol(line.c_str() + field.size());
  }
  return -1;
}

// A descriptor closed when this goes (-1: none).
struct Fd {
  explicit Fd(int d) : fd(d) {}
  ~Fd() {
    if (fd >= 0) close(fd);
  }
  // A copy would close the same descriptor twice.
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int fd;
};

}  // namespace

bool waitUntil(const std::function<bool()>& done, milliseconds timeout, milliseconds step) {
  auto deadline = Clock::now() + timeout;
  for (;;) {
    // Tested before the clock, so the condition is tried at least once, even with a timeout of 0,
    // and again after the last sleep.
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
        // Each failed poll restarts the hold; a lapse that falls between two polls goes unnoticed.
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
    // An entry in env replaces the inherited one of the same name: "LANG=C" drops "LANG=en_US"
    // instead of leaving two.
    for (const auto& extra : env) replaced |= extra.substr(0, extra.find('=')) == name;
    if (!replaced) envStrings.push_back(entry);
  }
  envStrings.insert(envStrings.end(), env.begin(), env.end());
  std::vector<char*> envp;
  // Pointers are taken only once envStrings is complete, as growing the vector could move its
  // strings.
  for (auto& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);
  Fd out(open(streams.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  Fd err(open(streams.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  Fd in(open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (out.fd < 0 || err.fd < 0 || in.fd < 0)
    throw std::runtime_error("Process: cannot open its streams");
  int pair[2];
  // SOCK_SEQPACKET keeps each message whole and apart, and a closed end reads as 0 bytes.
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
    throw std::runtime_error("Process: socketpair failed");
  Fd ours(pair[0]);
  Fd theirs(pair[1]);
  const Launch launch{args.data(), envp.data(), in.fd, out.fd, err.fd, streams.keepFd};

  keeper_ = fork();
  if (keeper_ == 0) keep(launch, theirs.fd);
  if (keeper_ < 0) throw std::runtime_error("Process: fork failed");
  // While our copy of the keeper's end stayed open, the recv below would never see the keeper's
  // death.
  close(theirs.fd);
  // The number may be reused, so the Fd must not close it again.
  theirs.fd = -1;
  // The keeper names the program once it has forked it; its end closed
  // without a word, it is gone.
  pid_t pid = -1;
  ssize_t n;
  do {
    n = recv(ours.fd, &pid, sizeof pid, 0);
  } while (n < 0 && errno == EINTR);
  // A failed exec does not show here: the pid has been sent, and the program ends with status 127.
  if (n != sizeof pid || pid < 0) {
    waitpid(keeper_, nullptr, 0);
    throw std::runtime_error("Process: fork failed");
  }
  pid_ = pid;
  // Ownership passes to the Process only now; on the throws above, the Fd closes the channel.
  channel_ = ours.fd;
  ours.fd = -1;
}

Process::~Process() {
  // Once the channel closes the keeper kills the child and everything it
  // started, whatever they were doing, reaps them and ends.
  close(channel_);
  // Zero means the keeper still runs. Its pid, or -1 when running() has already reaped it, ends
  // the wait.
  waitUntil([&] { return waitpid(keeper_, nullptr, WNOHANG) != 0; }, milliseconds(10000),
            milliseconds(1));
}

bool Process::running() {
  // The status is sent only once, so it is kept for later calls.
  if (status_) return false;
  int status = 0;
  ssize_t n = recv(channel_, &status, sizeof status, MSG_DONTWAIT);
  if (n == sizeof status) {
    status_ = status;
  } else if (n == 0) {
    // The keeper was killed before it could tell: that is all there is to know.
    waitpid(keeper_, &status, 0);
    status_ = status;
  }
  return !status_;
}

std::optional<int> Process::wait(milliseconds timeout) {
  // On a timeout the program is left running and the result is empty.
  waitUntil([&] { return !running(); }, timeout, milliseconds(2));
  return status_;
}

void Process::signal(int signal) {
  // After the program has ended its pid may belong to another process.
  if (running()) ::kill(pid_, signal);
}

long peakRssKiB(pid_t pid) { return procKiB(pid, "status", "VmHWM:"); }

long anonymousKiB(pid_t pid) { return procKiB(pid, "smaps_rollup", "Anonymous:"); }

// A wait status of 256 reads "exit 1", and 9 reads "signal 9".
std::string describeStatus(int status) {
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

// A file that cannot be opened gives an empty string, just like an empty one.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "desktop-XXXXXX").string();
  // mkdtemp writes the name it chose over the X's in pattern itself.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("TempDir: mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // With an error code remove_all reports failure without throwing, which a destructor must not
  // do.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace harness
