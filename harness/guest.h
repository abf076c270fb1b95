// A booted machine with a screen: a guest made by guest/image, booted
// under QEMU's software emulation with a virtio GPU, whose screen is read
// and keyboard typed on through QEMU's monitor, and on whose serial
// console root runs commands.
#ifndef SHAPES_HARNESS_GUEST_H
#define SHAPES_HARNESS_GUEST_H

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "harness/pixels.h"
#include "harness/process.h"

namespace harness {

// How a guest is booted: QEMU's program, the guest's folder
// (guest/image's), the words added to its kernel command line, its
// processors and memory.
struct GuestBoot {
  std::string qemu;
  std::string image;
  std::vector<std::string> kernelArgs;
  int cpus = 2;
  int memoryMiB = 2048;
};

// What a command run on the guest's console gave.
struct GuestRun {
  int status = -1;     // its exit status; -1 when it did not end in time
  std::string output;  // its standard output and error, without carriage returns
};

// One boot of a guest, with its disk's changes thrown away when it ends
// (QEMU's snapshot): booted at construction, ended (QEMU killed with all
// it started) when this goes.
class Guest {
 public:
  // Starts QEMU (-accel tcg, never KVM: the machines' KVM cannot boot a
  // Debian kernel); throws std::runtime_error when it cannot start or its
  // monitor does not answer within `timeout`.
  explicit Guest(const GuestBoot& boot, milliseconds timeout = milliseconds(60000));
  ~Guest();
  Guest(const Guest&) = delete;
  Guest& operator=(const Guest&) = delete;

  // The guest's screen as its GPU shows it now (the monitor's screendump);
  // empty when QEMU wrote none.
  std::optional<Image> screen();
  // Types a key as QEMU's monitor names it ("esc", "down", "ctrl-alt-f2").
  void sendKey(const std::string& key);
  // Waits for root's shell on the serial console; false if none answers
  // within `timeout`.
  bool waitForShell(milliseconds timeout);
  // Runs `command` in root's shell on the serial console (waitForShell
  // first), giving up after `timeout`.
  GuestRun run(const std::string& command, milliseconds timeout = milliseconds(60000));
  // Everything the serial console has said since power-on.
  std::string console() const;
  // Milliseconds since QEMU started.
  long uptimeMs() const;
  // Whether QEMU still runs.
  bool running();

 private:
  std::string monitor(const std::string& command);
  // Whether the serial console says `marker` after its first `from` bytes
  // within `timeout`.
  bool serialSays(const std::string& marker, size_t from, milliseconds timeout);
  // How much the serial console has said.
  size_t serialSize();
  TempDir dir_;
  std::unique_ptr<Process> qemu_;
  int monitorFd_ = -1;
  int serialFd_ = -1;
  std::thread reader_;  // reads the serial console into serial_ as it comes
  std::mutex serialMutex_;
  std::condition_variable serialSaid_;
  std::string serial_;  // what the serial console said since connecting
  int runs_ = 0;
  long started_ = 0;
};

}  // namespace harness

#endif
