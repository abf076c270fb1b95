#include "harness/x_servers.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace harness {

namespace {

// Xorg on the dummy video driver: one screen of exactly the size asked
// for (a mode of that size, so that full screen is the whole screen), and
// no input devices of the machine's, which it would otherwise take from
// udev. The timings only have to lie within the monitor's wide ranges.
std::string xorgDummyConfig(int width, int height, int depth) {
  std::string w = std::to_string(width), h = std::to_string(height), d = std::to_string(depth);
  int hTotal = width + 160, vTotal = height + 30;
  std::string clock = std::to_string(hTotal * vTotal * 60 / 1000000.0);
  std::string mode = "\"" + w + "x" + h + "\"";
  return "Section \"ServerFlags\"\n"
         "  Option \"AutoAddDevices\" \"false\"\n"
         "  Option \"AutoEnableDevices\" \"false\"\n"
         "EndSection\n"
         "Section \"Device\"\n"
         "  Identifier \"card\"\n"
         "  Driver \"dummy\"\n"
         "  VideoRam 256000\n"
         "EndSection\n"
         "Section \"Monitor\"\n"
         "  Identifier \"monitor\"\n"
         "  HorizSync 1.0 - 2000.0\n"
         "  VertRefresh 1.0 - 200.0\n"
         "  Modeline " +
         mode + " " + clock + " " + w + " " + std::to_string(width + 40) + " " +
         std::to_string(width + 120) + " " + std::to_string(hTotal) + " " + h + " " +
         std::to_string(height + 3) + " " + std::to_string(height + 8) + " " +
         std::to_string(vTotal) +
         "\n"
         "EndSection\n"
         "Section \"Screen\"\n"
         "  Identifier \"screen\"\n"
         "  Device \"card\"\n"
         "  Monitor \"monitor\"\n"
         "  DefaultDepth " +
         d +
         "\n"
         "  SubSection \"Display\"\n"
         "    Depth " +
         d +
         "\n"
         "    Modes " +
         mode +
         "\n"
         "    Virtual " +
         w + " " + h +
         "\n"
         "  EndSubSection\n"
         "EndSection\n";
}

// A row whose server reads a configuration file written for the screen.
XServer configured(XServer s, std::string (*config)(int width, int height, int depth)) {
  s.config = config;
  return s;
}

// A row whose server shows in a window of an Xvfb of its own.
XServer nested(XServer s) {
  s.nested = true;
  return s;
}

}  // namespace

const std::vector<XServer>& xServers() {
  static const std::vector<XServer> all{
      {"xvfb",
       {"Xvfb", "-displayfd", "{fd}", "-screen", "0", "{width}x{height}x{depth}", "-nolisten",
        "tcp", "-noreset"}},
      // Root or not, it leaves the consoles alone: it shares the one
      // showing and never switches.
      configured({"xorg",
                  {"Xorg", "-displayfd", "{fd}", "-config", "{config}", "-logfile", "{log}",
                   "-sharevts", "-novtswitch", "-nolisten", "tcp", "-noreset"}},
                 xorgDummyConfig),
      // VNC without a password, so only on the loopback interface.
      {"xtigervnc",
       {"Xtigervnc", "-displayfd", "{fd}", "-geometry", "{width}x{height}", "-depth", "{depth}",
        "-SecurityTypes", "None", "-localhost", "-nolisten", "tcp", "-noreset"}},
      nested({"xephyr",
              {"Xephyr", "-displayfd", "{fd}", "-screen", "{width}x{height}x{depth}", "-nolisten",
               "tcp", "-noreset"}}),
  };
  return all;
}

const XServer& xServer(const std::string& name) {
  for (const auto& s : xServers()) {
    if (s.name == name) return s;
  }
  throw std::invalid_argument("no X server named " + name);
}

std::string fill(std::string text, const std::vector<std::pair<std::string, std::string>>& values) {
  for (const auto& [key, value] : values) {
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at)) {
      text.replace(at, key.size(), value);
      at += value.size();
    }
  }
  return text;
}

std::string tail(const std::string& log) {
  size_t from = log.size() > 600 ? log.size() - 600 : 0;
  return log.substr(from);
}

RunningServer::RunningServer(const ServerChoice& choice, int width, int height) {
  const XServer& s = xServer(choice.name);
  auto commandOf = [&](const XServer& server, int depth, const std::vector<std::string>& extra) {
    std::vector<std::pair<std::string, std::string>> values{{"{width}", std::to_string(width)},
                                                            {"{height}", std::to_string(height)},
                                                            {"{depth}", std::to_string(depth)},
                                                            {"{config}", files_.file("config")},
                                                            {"{log}", files_.file("server.log")}};
    std::vector<std::string> command;
    for (const auto& part : server.command) command.push_back(fill(part, values));
    command.insert(command.end(), extra.begin(), extra.end());
    return command;
  };
  if (s.config != nullptr) {
    std::ofstream(files_.file("config")) << s.config(width, height, choice.depth);
  }
  std::vector<std::string> env;
  if (s.nested) {
    // Its window's screen at the usual depth, or deeper when the nested
    // one is: Xephyr gives no more bits than its window has.
    std::string host =
        startOne(commandOf(xServer("xvfb"), std::max(24, choice.depth), {}), {}, host_);
    env.push_back("DISPLAY=:" + host);
  }
  displayName_ = ":" + startOne(commandOf(s, choice.depth, choice.arguments), env, server_);
}

std::string RunningServer::startOne(const std::vector<std::string>& command,
                                    const std::vector<std::string>& env,
                                    std::unique_ptr<Process>& process) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("RunningServer: pipe failed");
  std::vector<std::string> filled;
  for (const auto& part : command) filled.push_back(part == "{fd}" ? std::to_string(fds[1]) : part);
  const std::string output = files_.file(command[0] + ".output");
  Streams streams{output, output};
  streams.keepFd = fds[1];
  try {
    process = std::make_unique<Process>(filled, env, streams);
  } catch (...) {
    close(fds[0]);
    close(fds[1]);
    throw;
  }
  close(fds[1]);

  // The number comes once it accepts connections; the pipe closes early
  // when it ends before that.
  std::string number;
  bool closed = false;
  waitUntil(
      [&] {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 100) > 0) {
          char buffer[32];
          ssize_t n = read(fds[0], buffer, sizeof buffer);
          if (n > 0) number.append(buffer, static_cast<size_t>(n));
          closed = n <= 0;
        }
        return closed || number.find('\n') != std::string::npos;
      },
      milliseconds(20000), milliseconds(0));
  close(fds[0]);
  if (number.find('\n') == std::string::npos) fail(command[0] + " did not start", output);
  return number.substr(0, number.find('\n'));
}

void RunningServer::fail(const std::string& what, const std::string& output) {
  std::string log = readFile(output);
  stop();
  throw std::runtime_error("RunningServer: " + what + "; its output ends: " + tail(log));
}

RunningServer::~RunningServer() { stop(); }

std::vector<pid_t> RunningServer::pids() const {
  std::vector<pid_t> all;
  for (const auto* p : {&host_, &server_}) {
    if (*p) all.push_back((*p)->pid());
  }
  return all;
}

void RunningServer::stop() {
  server_.reset();
  host_.reset();
}

}  // namespace harness
