// The X servers and OpenGL drivers people run the program on: a real Xorg
// (on the dummy video driver), VNC, a nested server, screens of 16 and 30
// bits, and Mesa's softpipe. The harness starts each server at its depth;
// the core cases run on each, every row saying what they end in there; and
// where the server has no GLX the program ends at once with GLUT's one
// line. (The pixel reader at each depth, which needs only Xvfb, is
// tests/pixels_test.cpp's.)
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// After gtest: Xlib's macros (None, Bool) clash with its names.
#include <X11/Xutil.h>

#include "harness/harness.h"
#include "harness/x11.h"
#include "harness/x_servers.h"
#include "support/core.h"
#include "support/demo.h"
#include "support/owner.h"
#include "support/processes.h"

namespace harness {
void PrintTo(const ServerChoice& s, std::ostream* out);
}

namespace {

using harness::milliseconds;
using harness::ServerChoice;

ServerChoice server(const std::string& name, int depth = 24,
                    std::vector<std::string> arguments = {}) {
  return {name, depth, std::move(arguments)};
}

std::string describe(const ServerChoice& s) {
  std::string text = s.name + " at depth " + std::to_string(s.depth);
  for (const auto& a : s.arguments) text += " " + a;
  return text;
}

}  // namespace

void harness::PrintTo(const ServerChoice& s, std::ostream* out) { *out << describe(s); }

namespace {

// --- The servers themselves --------------------------------------------------

// `pids` and every process under them.
std::set<pid_t> treeOf(const std::vector<pid_t>& pids) {
  return descendants({pids.begin(), pids.end()}, running());
}

class ServerTest : public ::testing::TestWithParam<ServerChoice> {};

// Two at once: each on a display number of its own, with a screen of the
// size and depth asked for.
TEST_P(ServerTest, StartsOnAFreeDisplayAtItsDepth) {
  harness::RunningServer first(GetParam(), 640, 480);
  harness::RunningServer second(GetParam(), 800, 600);
  EXPECT_NE(first.displayName(), second.displayName());
  for (const auto& [server, width, height] :
       {std::tuple{&first, 640, 480}, std::tuple{&second, 800, 600}}) {
    Display* d = XOpenDisplay(server->displayName().c_str());
    ASSERT_NE(nullptr, d) << server->displayName();
    EXPECT_EQ(GetParam().depth, DefaultDepth(d, DefaultScreen(d)));
    EXPECT_EQ(width, DisplayWidth(d, DefaultScreen(d)));
    EXPECT_EQ(height, DisplayHeight(d, DefaultScreen(d)));
    XCloseDisplay(d);
  }
}

TEST_P(ServerTest, EndsWithItsWholeTree) {
  std::set<pid_t> tree;
  {
    harness::RunningServer running(GetParam(), 640, 480);
    tree = treeOf(running.pids());
    EXPECT_LE(GetParam().name == "xephyr" ? 2u : 1u, tree.size());
  }
  for (pid_t pid : tree) EXPECT_TRUE(ended(pid)) << "process " << pid << " still runs";
}

TEST_P(ServerTest, EndsWhenTheProcessThatStartedItDies) {
  Owner owner = startOwner([&](const Ready& ready) {
    harness::RunningServer running(GetParam(), 640, 480);
    std::string pids;
    for (pid_t p : running.pids()) pids += std::to_string(p) + " ";
    ready(pids);
  });
  ASSERT_GT(owner.pid, 0);
  std::vector<pid_t> pids;
  std::istringstream in(owner.report);
  for (pid_t p; in >> p;) pids.push_back(p);
  ASSERT_FALSE(pids.empty()) << "the server did not start in the owner";
  std::set<pid_t> tree = treeOf(pids);
  kill(owner.pid, SIGKILL);
  waitpid(owner.pid, nullptr, 0);
  for (pid_t pid : tree) {
    EXPECT_TRUE(harness::waitUntil([&] { return ended(pid); }, milliseconds(5000)))
        << "process " << pid << " outlived the process that started it";
  }
}

// The window manager takes in a window mapped as soon as the desktop is
// up: freeglut's window creation waits for ever on one it does not take.
// Started afresh a few times, since it is a race.
TEST_P(ServerTest, TheManagerTakesAWindowAsSoonAsTheDesktopIsUp) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    harness::VirtualDesktop screen(640, 480, "openbox", GetParam());
    Display* d = screen.display();
    XSetWindowAttributes a{};
    Window w = XCreateWindow(d, DefaultRootWindow(d), 0, 0, 100, 100, 0, CopyFromParent,
                             InputOutput, CopyFromParent, 0, &a);
    XMapWindow(d, w);
    XFlush(d);
    Atom wmState = harness::atom(d, "WM_STATE");
    EXPECT_TRUE(
        harness::waitUntil([&] { return !harness::longsProperty(d, w, wmState, wmState).empty(); },
                           milliseconds(5000)))
        << "attempt " << attempt << ": openbox never took the window in";
  }
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerTest,
                         ::testing::Values(server("xvfb", 24), server("xvfb", 16),
                                           server("xvfb", 30), server("xorg", 24),
                                           server("xorg", 16), server("xorg", 30),
                                           server("xtigervnc", 24), server("xtigervnc", 16),
                                           server("xephyr", 24), server("xephyr", 16),
                                           server("xephyr", 30)),
                         [](const ::testing::TestParamInfo<ServerChoice>& info) {
                           return info.param.name + std::to_string(info.param.depth);
                         });

TEST(ServersTest, RefusesAServerItDoesNotKnow) {
  EXPECT_THROW(harness::RunningServer(server("no-such-server"), 320, 240), std::invalid_argument);
}

// One that cannot start is ended and says why, in its own words: an
// option it does not know, or a depth it cannot give.
TEST(ServersTest, OneThatDoesNotStartSaysWhy) {
  const std::vector<std::pair<ServerChoice, std::string>> cases{
      {server("xvfb", 24, {"-no-such-option"}), "Unrecognized option: -no-such-option"},
      {server("xtigervnc", 30), "Couldn't add screen"}};
  for (const auto& [choice, why] : cases) {
    try {
      harness::RunningServer(choice, 320, 240);
      ADD_FAILURE() << describe(choice) << " started";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find("did not start")) << e.what();
      EXPECT_NE(std::string::npos, std::string(e.what()).find(why)) << e.what();
    }
  }
}

// Xtigervnc takes VNC viewers without a password: only from this machine.
TEST(ServersTest, VncAnswersOnlyOnTheLoopback) {
  harness::RunningServer vnc(server("xtigervnc"), 640, 480);
  int port = 5900 + std::stoi(vnc.displayName().substr(1));
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(0, connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address))
      << "nothing answers on 127.0.0.1:" << port;
  char greeting[12];
  ASSERT_EQ(12, read(s, greeting, sizeof greeting));
  close(s);
  EXPECT_EQ("RFB ", std::string(greeting, 4));
  // Every socket listening on the port, by its local address.
  std::vector<std::string> listening;
  char hexPort[8];
  std::snprintf(hexPort, sizeof hexPort, ":%04X", port);
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::istringstream lines(harness::readFile(table));
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state;
      fields >> slot >> local >> remote >> state;
      if (state == "0A" && local.size() > 5 && local.substr(local.size() - 5) == hexPort)
        listening.push_back(local.substr(0, local.size() - 5));
    }
  }
  ASSERT_FALSE(listening.empty());
  for (const auto& a : listening) {
    EXPECT_TRUE(a == "0100007F" || a == "00000000000000000000000001000000")
        << "listens on " << a << ", not a loopback address";
  }
}

// --- The core cases on each server and driver --------------------------------

// A platform, and the renderer GLX gives programs there.
struct ServerRow {
  Platform platform;
  std::string renderer;
};
void PrintTo(const ServerRow& r, std::ostream* out) { *out << r.platform.name; }

ServerRow on(const std::string& name, ServerChoice choice, std::vector<std::string> env = {},
             const std::string& renderer = "llvmpipe") {
  Platform p = builtProgram();
  p.name = name;
  p.server = std::move(choice);
  p.launch.env = std::move(env);
  return {p, renderer};
}

// Every X server people run, and Mesa's other software driver; each ends
// every step as the program asks.
std::vector<ServerRow> rows() {
  return {on("Xorg", server("xorg")),
          on("Xtigervnc", server("xtigervnc")),
          on("Xephyr", server("xephyr")),
          on("Xvfb16", server("xvfb", 16)),
          on("Xvfb30", server("xvfb", 30)),
          on("Softpipe", server("xvfb"), {"LIBGL_ALWAYS_SOFTWARE=1", "GALLIUM_DRIVER=softpipe"},
             "softpipe")};
}

std::vector<Platform> platforms() {
  std::vector<Platform> all;
  for (const auto& r : rows()) all.push_back(r.platform);
  return all;
}

INSTANTIATE_TEST_SUITE_P(Servers, CoreTest, ::testing::ValuesIn(coreCases(platforms())),
                         coreCaseName);

// What `glxinfo -B` says there, as a user would check it: each row runs on
// the renderer it names, rendering directly.
class RendererTest : public ::testing::TestWithParam<ServerRow> {};

TEST_P(RendererTest, IsTheRowsRenderer) {
  const ServerRow& row = GetParam();
  harness::VirtualDesktop screen(640, 480, "openbox", row.platform.server);
  harness::TempDir files;
  harness::Process glxinfo({"glxinfo", "-B"}, screen.environment(row.platform.launch.env),
                           {files.file("out"), files.file("err")});
  auto status = glxinfo.wait(DEADLINE);
  ASSERT_TRUE(status.has_value()) << "glxinfo did not end";
  ASSERT_EQ("exit 0", harness::describeStatus(*status)) << harness::readFile(files.file("err"));
  std::string out = harness::readFile(files.file("out"));
  EXPECT_NE(std::string::npos, out.find("direct rendering: Yes\n")) << out;
  EXPECT_NE(std::string::npos, out.find("OpenGL renderer string: " + row.renderer)) << out;
}

INSTANTIATE_TEST_SUITE_P(Servers, RendererTest, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<ServerRow>& info) {
                           return info.param.platform.name;
                         });

// The table covers every server the harness can start.
TEST(ServersTest, EveryServerHasARow) {
  std::set<std::string> covered;
  for (const auto& r : rows()) covered.insert(r.platform.server.name);
  for (const auto& s : harness::xServers()) EXPECT_EQ(1u, covered.count(s.name)) << s.name;
}

// --- No GLX -----------------------------------------------------------------

struct NoGlxCase {
  std::string name;
  ServerChoice server;
};
void PrintTo(const NoGlxCase& c, std::ostream* out) { *out << c.name; }

class NoGlxTest : public ::testing::TestWithParam<NoGlxCase> {};

// Without GLX, or with no visual GLX can draw to, GLUT says so in one line
// and ends the program with status 1 at once.
TEST_P(NoGlxTest, EndsWithGlutsOneLineWithinASecond) {
  harness::VirtualDesktop screen(640, 480, "openbox", GetParam().server);
  harness::TempDir files;
  auto started = std::chrono::steady_clock::now();
  harness::Process demo({DEMO_PROGRAM}, screen.environment(),
                        {files.file("out"), files.file("err")});
  auto status = demo.wait(milliseconds(1000));
  auto took = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - started);
  ASSERT_TRUE(status.has_value()) << "still running after " << took.count() << " ms on "
                                  << describe(GetParam().server);
  EXPECT_EQ("exit 1", harness::describeStatus(*status));
  EXPECT_EQ(std::string("freeglut (") + DEMO_PROGRAM +
                "): OpenGL GLX extension not supported by display '" + screen.displayName() + "'\n",
            harness::readFile(files.file("err")));
  EXPECT_EQ("", harness::readFile(files.file("out")));
}

INSTANTIATE_TEST_SUITE_P(
    Servers, NoGlxTest,
    ::testing::Values(NoGlxCase{"NoGlxExtension", server("xvfb", 24, {"-extension", "GLX"})},
                      NoGlxCase{"Depth8", server("xvfb", 8)}),
    [](const ::testing::TestParamInfo<NoGlxCase>& info) { return info.param.name; });

}  // namespace
