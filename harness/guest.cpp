#include "harness/guest.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace harness {

namespace {

long nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A connection to the unix socket `path`, which QEMU makes a moment after
// it starts; -1 if there is none within `timeout`.
int connectTo(const std::string& path, milliseconds timeout) {
  int fd = -1;
  waitUntil(
      [&] {
        fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return true;
        close(fd);
        fd = -1;
        return false;
      },
      timeout, milliseconds(50));
  return fd;
}

// Reads what `fd` has into `into` until `into` holds `marker` after
// position `from`, or `timeout` passes; whether it came.
bool readUntil(int fd, std::string& into, size_t from, const std::string& marker,
               milliseconds timeout) {
  const long deadline = nowMs() + timeout.count();
  while (into.find(marker, from) == std::string::npos) {
    const long left = deadline - nowMs();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    into.append(buffer, static_cast<size_t>(n));
  }
  return true;
}

void writeAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0)
      throw std::runtime_error("the guest's socket closed: " + std::string(strerror(errno)));
    done += static_cast<size_t>(n);
  }
}

const std::string PROMPT = "(qemu) ";

}  // namespace

Guest::Guest(const GuestBoot& boot, milliseconds timeout) : started_(nowMs()) {
  std::string append = readFile(boot.image + "/cmdline");
  while (!append.empty() && (append.back() == '\n' || append.back() == ' ')) append.pop_back();
  if (append.empty()) throw std::runtime_error("no guest in " + boot.image + " (no cmdline)");
  for (const auto& word : boot.kernelArgs) append += " " + word;
  // The serial console is where root's shell is typed on: the kernel
  // writes there nothing but emergencies, whose lines would land inside a
  // command being typed ("test -f /etc/pam.d/[   83.11] kvm: ...").
  append += " loglevel=1";
  const std::vector<std::string> argv{
      boot.qemu,
      "-accel",
      "tcg,thread=multi",
      "-cpu",
      "max",
      "-smp",
      std::to_string(boot.cpus),
      "-m",
      std::to_string(boot.memoryMiB),
      "-kernel",
      boot.image + "/vmlinuz",
      "-initrd",
      boot.image + "/initrd.img",
      "-append",
      append,
      "-drive",
      "file=" + boot.image + "/disk.raw,format=raw,if=virtio,snapshot=on",
      "-device",
      "virtio-vga",
      "-display",
      "none",
      "-nic",
      "none",
      "-monitor",
      "unix:" + dir_.file("monitor") + ",server=on,wait=off",
      "-chardev",
      "socket,id=serial,path=" + dir_.file("serial") +
          ",server=on,wait=off,logfile=" + dir_.file("console.log"),
      "-serial",
      "chardev:serial"};
  qemu_ = std::make_unique<Process>(argv, std::vector<std::string>{},
                                    Streams{dir_.file("qemu.out"), dir_.file("qemu.err")});
  monitorFd_ = connectTo(dir_.file("monitor"), timeout);
  serialFd_ = connectTo(dir_.file("serial"), timeout);
  // The console is read as it comes: QEMU holds the guest's serial port
  // back while what it sent is not read, and the boot with it.
  if (serialFd_ >= 0) {
    reader_ = std::thread([this] {
      char buffer[4096];
      for (ssize_t n; (n = read(serialFd_, buffer, sizeof buffer)) > 0;) {
        std::lock_guard<std::mutex> lock(serialMutex_);
        serial_.append(buffer, static_cast<size_t>(n));
        serialSaid_.notify_all();
      }
    });
  }
  std::string greeting;
  if (monitorFd_ < 0 || serialFd_ < 0 || !readUntil(monitorFd_, greeting, 0, PROMPT, timeout)) {
    throw std::runtime_error("QEMU's monitor did not answer within " +
                             std::to_string(timeout.count()) +
                             " ms: " + readFile(dir_.file("qemu.err")));
  }
}

Guest::~Guest() {
  if (monitorFd_ >= 0) close(monitorFd_);
  if (serialFd_ >= 0) shutdown(serialFd_, SHUT_RDWR);
  if (reader_.joinable()) reader_.join();
  if (serialFd_ >= 0) close(serialFd_);
}

std::string Guest::monitor(const std::string& command) {
  writeAll(monitorFd_, command + "\n");
  std::string answer;
  if (!readUntil(monitorFd_, answer, 0, PROMPT, milliseconds(30000))) {
    throw std::runtime_error("QEMU's monitor did not answer '" + command + "'");
  }
  return answer;
}

std::optional<Image> Guest::screen() {
  const std::string file = dir_.file("screen.ppm");
  std::remove(file.c_str());
  monitor("screendump " + file);
  return readPpm(file);
}

void Guest::sendKey(const std::string& key) { monitor("sendkey " + key); }

bool Guest::serialSays(const std::string& marker, size_t from, milliseconds timeout) {
  std::unique_lock<std::mutex> lock(serialMutex_);
  return serialSaid_.wait_for(lock, timeout, [&] {
    return serial_.find(marker, std::min(from, serial_.size())) != std::string::npos;
  });
}

size_t Guest::serialSize() {
  std::lock_guard<std::mutex> lock(serialMutex_);
  return serial_.size();
}

bool Guest::waitForShell(milliseconds timeout) {
  // Until the shell runs, what is typed goes nowhere or to the kernel's
  // console: ask again, each time with a new answer to look for.
  const long deadline = nowMs() + timeout.count();
  do {
    const std::string marker = "@ready-" + std::to_string(++runs_) + "@";
    const size_t from = serialSize();
    writeAll(serialFd_, "\nstty -echo; printf '@%s@\\n' ready-" + std::to_string(runs_) + "\n");
    if (serialSays(marker, from, milliseconds(3000))) return true;
  } while (nowMs() < deadline && running());
  return false;
}

GuestRun Guest::run(const std::string& command, milliseconds timeout) {
  GuestRun result;
  if (!waitForShell(timeout)) {
    result.output = "no shell on the guest's serial console";
    return result;
  }
  const std::string n = std::to_string(++runs_);
  const std::string begin = "@begin-" + n + "@\r\n";
  const std::string end = "@end-" + n + " ";
  const size_t start = serialSize();
  // Its output goes to a file first: on the console itself systemctl and
  // journalctl would wait in a pager.
  writeAll(serialFd_, "{ " + command +
                          "\n} </dev/null >/run/guest-run 2>&1; s=$?; printf '@%s@\\n' begin-" + n +
                          "; cat /run/guest-run; printf '@end-%s %d@\\n' " + n + " $s\n");
  // The status follows the end's marker, up to the line's last "@".
  bool ended = serialSays(end, start, timeout);
  std::string said;
  {
    std::lock_guard<std::mutex> lock(serialMutex_);
    said = serial_.substr(start);
  }
  if (ended) {
    ended = serialSays("@\r\n", start + said.find(end), milliseconds(5000));
    std::lock_guard<std::mutex> lock(serialMutex_);
    said = serial_.substr(start);
  }
  const size_t from = said.find(begin);
  const size_t to = said.find(end);
  if (!ended || from == std::string::npos || to == std::string::npos) {
    result.output =
        "'" + command + "' did not end within " + std::to_string(timeout.count()) + " ms";
    return result;
  }
  result.status = std::atoi(said.c_str() + to + end.size());
  for (char c : said.substr(from + begin.size(), to - from - begin.size())) {
    if (c != '\r') result.output += c;
  }
  return result;
}

std::string Guest::console() const { return readFile(dir_.file("console.log")); }

long Guest::uptimeMs() const { return nowMs() - started_; }

bool Guest::running() { return qemu_->running(); }

}  // namespace harness
