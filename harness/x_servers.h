// The X servers a desktop can run on: how each starts on a machine with no
// screen, at the depth asked for, and on a display number it picks itself.
// Every one is ready once it writes that number (-displayfd), which it
// does when it accepts connections.
#ifndef SHAPES_HARNESS_X_SERVERS_H
#define SHAPES_HARNESS_X_SERVERS_H

#include <sys/types.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "harness/process.h"

namespace harness {

struct XServer {
  std::string name;                  // what tests and the table call it
  std::vector<std::string> command;  // {fd}, {width}, {height}, {depth}, {config}, {log} filled in
  // The configuration file whose path replaces {config}, for a screen of
  // that size and depth; none when the server takes no file.
  std::string (*config)(int width, int height, int depth) = nullptr;
  // Shows its screen in a window of an Xvfb of its own, as a nested server
  // shows in a window of the desktop it runs on.
  bool nested = false;
};

// Every X server the harness can start, Xvfb first.
const std::vector<XServer>& xServers();
// The one named `name`; throws std::invalid_argument when there is none.
const XServer& xServer(const std::string& name);

// Which X server a desktop runs on, at what depth, and any arguments of
// the caller's for it (say, "-extension GLX").
struct ServerChoice {
  std::string name = "xvfb";
  int depth = 24;
  std::vector<std::string> arguments;
};

// One of xServers(), running with one screen of `width` by `height` at the
// choice's depth, on a display number of its own. It ends, with whatever
// it started, when this goes or when its parent dies. Throws
// std::invalid_argument for a name that is not in the table, and
// std::runtime_error, with the end of its log, when it does not start.
class RunningServer {
 public:
  RunningServer(const ServerChoice& choice, int width, int height);
  ~RunningServer();
  RunningServer(const RunningServer&) = delete;
  RunningServer& operator=(const RunningServer&) = delete;

  // ":N", for XOpenDisplay and DISPLAY.
  const std::string& displayName() const { return displayName_; }
  // The processes it started (a nested server's own Xvfb first).
  std::vector<pid_t> pids() const;
  // Ends it now.
  void stop();

 private:
  // Starts `command` with `env` and returns the display number it writes.
  std::string startOne(const std::vector<std::string>& command, const std::vector<std::string>& env,
                       std::unique_ptr<Process>& process);
  // Ends what was started and throws, quoting the end of `output`.
  void fail(const std::string& what, const std::string& output);

  TempDir files_;                  // configuration and logs
  std::unique_ptr<Process> host_;  // a nested server's Xvfb
  std::unique_ptr<Process> server_;
  std::string displayName_;
};

// `text` with each `{key}` replaced by its value.
std::string fill(std::string text, const std::vector<std::pair<std::string, std::string>>& values);

// The last lines of a log, for messages.
std::string tail(const std::string& log);

}  // namespace harness

#endif
