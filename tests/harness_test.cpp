// The harness itself: what it starts, it ends, even when the test that
// started it is killed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// After gtest: Xlib's macros (None, Bool) clash with its names.
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include "harness/harness.h"
#include "harness/x11.h"
#include "support/build_values.h"
#include "support/modes.h"
#include "support/owner.h"
#include "support/processes.h"

namespace {

using harness::milliseconds;

// Tests run side by side, and another test's X server may take a display
// number as soon as it is free: a server is told apart by a mark on its
// root window.
const std::string MARK = "desktop-test-" + std::to_string(getpid());

// Puts the mark on the root window of the X server at `name`.
bool markServer(const std::string& name) {
  Display* d = XOpenDisplay(name.c_str());
  if (d == nullptr) return false;
  XChangeProperty(d, DefaultRootWindow(d), harness::atom(d, "SHAPES_TEST_MARK"), XA_STRING, 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(MARK.data()),
                  static_cast<int>(MARK.size()));
  XCloseDisplay(d);
  return true;
}

// Whether the X server that carries the mark still answers at `name`.
// Asked from a child of its own: a server that dies while it is asked
// makes Xlib end the process that asked ("X connection to :N broken").
bool markedServerUp(const std::string& name) {
  const pid_t asker = fork();
  if (asker == 0) {
    Display* d = XOpenDisplay(name.c_str());
    if (d == nullptr) _exit(1);
    bool marked = harness::textProperty(d, DefaultRootWindow(d),
                                        harness::atom(d, "SHAPES_TEST_MARK"), XA_STRING) == MARK;
    XCloseDisplay(d);
    _exit(marked ? 0 : 1);
  }
  int status = 0;
  return asker > 0 && waitpid(asker, &status, 0) == asker && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

TEST(HarnessTest, ServersAndChildrenDieWithTheProcessThatStartedThem) {
  Owner owner = startOwner([](const Ready& ready) {
    harness::VirtualDesktop screen(320, 240);
    harness::Process child({"sleep", "600"}, screen.environment());
    ready(screen.displayName() + " " + std::to_string(child.pid()));
  });
  ASSERT_GT(owner.pid, 0);
  char name[32] = {};
  int childPid = 0;
  ASSERT_EQ(2, std::sscanf(owner.report.c_str(), "%31s %d", name, &childPid))
      << "the owner did not start its desktop";

  ASSERT_TRUE(markServer(name)) << "the desktop was not up";
  ASSERT_TRUE(markedServerUp(name));

  kill(owner.pid, SIGKILL);
  waitpid(owner.pid, nullptr, 0);

  EXPECT_TRUE(harness::waitUntil([&] { return ended(childPid); }, milliseconds(5000)))
      << "the child outlived its owner";
  EXPECT_TRUE(harness::waitUntil([&] { return !markedServerUp(name); }, milliseconds(5000)))
      << "the X server outlived its owner";
}

TEST(HarnessTest, EndsWhatItStartedWhenItGoes) {
  pid_t childPid = 0;
  std::string name;
  {
    harness::VirtualDesktop screen(320, 240);
    name = screen.displayName();
    ASSERT_TRUE(markServer(name));
    ASSERT_TRUE(markedServerUp(name));
    harness::Process child({"sleep", "600"}, screen.environment());
    childPid = child.pid();
    ASSERT_TRUE(child.running());
  }
  EXPECT_TRUE(ended(childPid));
  EXPECT_FALSE(markedServerUp(name)) << "the X server is still up";
}

// The descriptors this process has open.
size_t openDescriptors() {
  auto fds = std::filesystem::directory_iterator("/proc/self/fd");
  return static_cast<size_t>(std::distance(begin(fds), end(fds)));
}

// A child whose streams cannot all be opened is refused, and the ones
// that did open are closed again, whichever of them failed.
TEST(HarnessTest, RefusesAChildWhoseStreamsCannotOpenAndLeaksNone) {
  harness::TempDir files;
  const std::string nowhere = files.file("missing/file");
  const std::vector<harness::Streams> cases{
      {nowhere, files.file("err")}, {files.file("out"), nowhere}, {nowhere, nowhere}};
  for (const auto& streams : cases) {
    const size_t before = openDescriptors();
    EXPECT_THROW(harness::Process({"true"}, {}, streams), std::runtime_error)
        << streams.out << ", " << streams.err;
    EXPECT_EQ(before, openDescriptors()) << streams.out << ", " << streams.err;
  }
}

TEST(HarnessTest, RefusesAWindowManagerItDoesNotKnow) {
  EXPECT_THROW(harness::VirtualDesktop(320, 240, "no-such-manager"), std::invalid_argument);
}

// A kiosk unit's compositor is its ExecStart up to "--": a unit without
// one, or whose program is not set apart by "--", is refused, naming the
// unit, rather than handing the program to the compositor as an argument.
TEST(HarnessTest, KioskUnitsCompositorEndsAtItsSeparator) {
  struct Case {
    std::string unit;
    std::vector<std::string> command;  // empty when refused
    std::string refusal;
  };
  const std::string noProgram = "the unit u.service's ExecStart names no program after \"--\": ";
  const std::vector<Case> cases{
      {"[Service]\nExecStart=/usr/bin/cage -d -- /usr/bin/shapes-demo\n",
       {"/usr/bin/cage", "-d", "--"},
       ""},
      {"[Service]\nUser=kiosk\nExecStart=cage  --  shapes-demo -geometry 9x9\nRestart=always\n",
       {"cage", "--"},
       ""},
      {"[Service]\nExecStart=/usr/bin/cage -d /usr/bin/shapes-demo\n",
       {},
       noProgram + "it has no \"--\""},
      {"[Service]\nExecStart=/usr/bin/cage -d --\n", {}, noProgram + "nothing follows it"},
      {"[Service]\nExecStart=/usr/bin/cage -d --shapes-demo\n", {}, noProgram + "it has no \"--\""},
      {"[Service]\nUser=kiosk\n", {}, "no ExecStart in the unit u.service"},
      {"[Service]\nExecStart=cage -- a\nExecStart=cage -- b\n",
       {},
       "more than one ExecStart in the unit u.service"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> command;
    std::string refusal;
    try {
      command = harness::unitCompositorCommand(c.unit, "u.service");
    } catch (const std::runtime_error& e) {
      refusal = e.what();
    }
    EXPECT_EQ(command, c.command) << c.unit;
    EXPECT_EQ(refusal, c.refusal) << c.unit;
  }
  // The kiosk's own unit has one.
  EXPECT_EQ(harness::kioskCommand().back(), "--");
}

// What a desktop reads of its compositor and its system, taken exactly or
// refused: the process {ready} names, a user's name, X's socket folder.
TEST(HarnessTest, KeptByProcessIsTheOneTheLogNames) {
  const std::vector<std::pair<std::string, pid_t>> cases{
      {"Xwayland for the harness on display :3, kept by process 1234\n", 1234},
      {"00:00:00.001 [INFO] started\nready :12, kept by process 7", 7},
      {"Xwayland for the harness on display :3\n", 0},
      {"kept by process \n", 0},
      {"kept by process x12\n", 0},
      {"kept by process 0\n", 0},
      {"", 0},
  };
  for (const auto& [log, pid] : cases) {
    if (pid > 0) {
      EXPECT_EQ(harness::keptByProcess(log), pid) << log;
    } else {
      EXPECT_THROW(harness::keptByProcess(log), std::runtime_error) << log;
    }
  }
}

TEST(HarnessTest, UserNamesComeFromTheSystemOrNotAtAll) {
  EXPECT_EQ(harness::userName(0), "root");
  // A uid that no system here gives anyone.
  try {
    harness::userName(2147483000);
    ADD_FAILURE() << "uid 2147483000 has a name";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("no user of uid 2147483000"), std::string::npos)
        << e.what();
  }
}

TEST(HarnessTest, XSocketFolderIsMadeAsXServersMakeIt) {
  if (geteuid() != 0) GTEST_SKIP() << "the harness makes X's socket folder as root alone";
  harness::TempDir dir;
  struct Case {
    std::string name;
    std::function<void(const std::string&)> setUp;  // makes what is there first
    bool refused;
    std::string said;  // a part of what it says on stderr; empty: nothing
  };
  const std::vector<Case> cases{
      {"none", [](const std::string&) {}, false, ""},
      {"as X makes it",
       [](const std::string& p) {
         ASSERT_EQ(mkdir(p.c_str(), 0), 0);
         chmod(p.c_str(), 01777);
       },
       false, ""},
      {"mode 0755", [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0755), 0); }, false,
       "was uid 0's, mode 0755; made it root's with mode 1777"},
      {"nobody's",
       [](const std::string& p) {
         ASSERT_EQ(mkdir(p.c_str(), 0), 0);
         chmod(p.c_str(), 01777);
         ASSERT_EQ(chown(p.c_str(), 65534, 65534), 0);
       },
       false, "was uid 65534's, mode 1777; made it root's"},
      {"a file", [](const std::string& p) { std::ofstream(p) << "x"; }, true, ""},
      {"a link to a folder",
       [&](const std::string& p) { ASSERT_EQ(symlink(dir.path().c_str(), p.c_str()), 0); }, true,
       ""},
  };
  for (const Case& c : cases) {
    const std::string path = dir.file(c.name);
    c.setUp(path);
    ::testing::internal::CaptureStderr();
    bool refused = false;
    try {
      harness::ensureXSocketFolder(path);
    } catch (const std::runtime_error&) {
      refused = true;
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(refused, c.refused) << c.name << ": " << said;
    if (c.said.empty()) {
      EXPECT_EQ(said, "") << c.name;
    } else {
      EXPECT_NE(said.find(c.said), std::string::npos) << c.name << ": " << said;
      EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << c.name << ": " << said;
    }
    struct stat folder {};
    if (!c.refused) {
      ASSERT_EQ(lstat(path.c_str(), &folder), 0) << c.name;
      EXPECT_TRUE(S_ISDIR(folder.st_mode)) << c.name;
      EXPECT_EQ(folder.st_mode & 07777, 01777u) << c.name;
      EXPECT_EQ(folder.st_uid, 0u) << c.name;
    }
  }
}

// Anonymous memory counts every page the process has written, at once; a
// process that is not there has no figure.
TEST(HarnessTest, AnonymousMemoryCountsTouchedPages) {
  const long before = harness::anonymousKiB(getpid());
  ASSERT_GT(before, 0);
  std::vector<char> block(32 << 20);
  std::fill(block.begin(), block.end(), 1);
  EXPECT_GE(harness::anonymousKiB(getpid()) - before, 32 << 10);
  EXPECT_EQ(1, block.back());
  EXPECT_EQ(-1, harness::anonymousKiB(-1));
}

// Pixels read point by point are those of the whole window read at once,
// colour for colour; a point off the window, or on a window that is gone,
// has none.
TEST(HarnessTest, PixelsReadPointByPointAreThoseOfTheWholeWindow) {
  harness::VirtualDesktop screen(320, 240, "none");
  Display* d = screen.display();
  Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 10, 10, 100, 80, 0, 0, 0x000000);
  XMapWindow(d, w);
  XSync(d, False);
  ASSERT_TRUE(harness::waitUntil(
      [&] {
        XWindowAttributes a{};
        return XGetWindowAttributes(d, w, &a) != 0 && a.map_state == IsViewable;
      },
      milliseconds(5000)));
  GC gc = XCreateGC(d, w, 0, nullptr);
  XSetForeground(d, gc, 0xff0000);
  XFillRectangle(d, w, gc, 0, 0, 50, 80);
  XSetForeground(d, gc, 0x8080ff);
  XFillRectangle(d, w, gc, 50, 40, 50, 40);
  XFreeGC(d, gc);
  XSync(d, False);

  const std::vector<harness::Point> points{{0, 0},   {49, 79}, {50, 39}, {50, 40},
                                           {99, 79}, {75, 10}, {100, 0}, {-1, 5}};
  auto image = harness::grab(d, w);
  ASSERT_TRUE(image.has_value());
  auto colours = harness::pixelsAt(d, w, points);
  ASSERT_EQ(points.size(), colours.size());
  for (size_t i = 0; i < points.size(); ++i) {
    const auto& p = points[i];
    std::string where = "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
    if (p.x < 0 || p.x >= 100) {
      EXPECT_FALSE(colours[i].has_value()) << where;
      continue;
    }
    ASSERT_TRUE(colours[i].has_value()) << where;
    EXPECT_EQ(harness::toString(image->at(p.x, p.y)), harness::toString(*colours[i])) << where;
  }
  EXPECT_EQ("(255, 0, 0)", harness::toString(*colours[0]));
  EXPECT_EQ("(128, 128, 255)", harness::toString(*colours[3]));
  EXPECT_EQ("(0, 0, 0)", harness::toString(*colours[5]));

  XDestroyWindow(d, w);
  XSync(d, False);
  for (const auto& c : harness::pixelsAt(d, w, points)) EXPECT_FALSE(c.has_value());
}

// The commands' --size: taken off the front when it is a positive size,
// refused otherwise, in one line, with everything left as it was.
TEST(HarnessTest, SizeOptionIsTakenOnlyWhenItIsASize) {
  const std::string noValue = "--size needs a value, WIDTHxHEIGHT";
  auto notASize = [](const std::string& value) {
    return "--size wants WIDTHxHEIGHT in positive whole pixels, not '" + value + "'";
  };
  struct Case {
    std::vector<std::string> args;
    std::string refusal;  // empty when taken
    std::vector<std::string> left;
    int width, height;
  };
  std::vector<Case> cases{
      {{"--size", "640x480", "a.png"}, "", {"a.png"}, 640, 480},
      {{"--size", "1x1"}, "", {}, 1, 1},
      {{"--size", "007x08"}, "", {}, 7, 8},
      {{"a.png"}, "", {"a.png"}, 7, 9},
      {{"a.png", "--size", "640x480"}, "", {"a.png", "--size", "640x480"}, 7, 9},
      {{}, "", {}, 7, 9},
      {{"--size"}, noValue, {"--size"}, 7, 9},
  };
  for (const std::string bad : {"0x480",
                                "640x0",
                                "640x-1",
                                "-640x480",
                                "big",
                                "640",
                                "16",
                                "x480",
                                "640x",
                                "x",
                                "",
                                "640x480junk",
                                "640x480x2",
                                " 640x480",
                                "640 x480",
                                "640x 480",
                                "640x+480",
                                "+640x480",
                                "640X480",
                                "640.0x480",
                                "99999999999x480",
                                "640x2147483648"}) {
    cases.push_back({{"--size", bad}, notASize(bad), {"--size", bad}, 7, 9});
  }
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    int width = 7, height = 9;
    EXPECT_EQ(harness::takeSizeOption(args, width, height), c.refusal)
        << ::testing::PrintToString(c.args);
    EXPECT_EQ(args, c.left) << ::testing::PrintToString(c.args);
    EXPECT_EQ(width, c.width) << ::testing::PrintToString(c.args);
    EXPECT_EQ(height, c.height) << ::testing::PrintToString(c.args);
  }
}

// The benchmarks' counts (--pairs, --seconds, --polls): positive decimal
// digits alone, refused otherwise with the count left as it was.
TEST(HarnessTest, CountIsReadOnlyWhenItIsPositiveDigits) {
  struct Case {
    std::string text;
    int count;  // 3 when refused
  };
  const Case cases[]{{"5", 5},     {"007", 7},  {"2147483647", 2147483647},
                     {"0", 3},     {"-5", 3},   {"+5", 3},
                     {"5junk", 3}, {" 5", 3},   {"5 ", 3},
                     {"", 3},      {"five", 3}, {"2147483648", 3},
                     {"5.0", 3}};
  for (const Case& c : cases) {
    int count = 3;
    EXPECT_EQ(harness::parseCount(c.text, count), c.count != 3) << "'" << c.text << "'";
    EXPECT_EQ(count, c.count) << "'" << c.text << "'";
  }
}

// How a command ended ("exit 2", or "still running" after 20 s) and what
// it printed.
struct Ran {
  std::string ending;
  std::string out;
  std::string err;
};
Ran runCommand(const std::vector<std::string>& argv) {
  harness::TempDir files;
  harness::Process child(argv, {}, {files.file("out"), files.file("err")});
  auto status = child.wait(milliseconds(20000));
  return {status ? harness::describeStatus(*status) : "still running",
          harness::readFile(files.file("out")), harness::readFile(files.file("err"))};
}

// Each command refuses a --size with no value or a wrong one with its own
// name and that one line, and its usage's exit status, before it reads a
// file or starts a desktop.
TEST(HarnessTest, CommandsRefuseAWrongSizeInOneLine) {
  struct Command {
    std::string path;
    int status;
  };
  struct Refusal {
    std::vector<std::string> args;
    std::string why;
  };
  for (const Command& c : std::vector<Command>{{SNAPSHOT_PROGRAM, 1},
                                               {HOLD_DESKTOP_PROGRAM, 1},
                                               {SCENE_CHECK_PROGRAM, 2},
                                               {ICON_CHECK_PROGRAM, 2}}) {
    const std::string name = c.path.substr(c.path.rfind('/') + 1);
    for (const Refusal& r : std::vector<Refusal>{
             {{"--size"}, "--size needs a value, WIDTHxHEIGHT"},
             {{"--size", "16", "a.png", "b"},
              "--size wants WIDTHxHEIGHT in positive whole pixels, not '16'"},
         }) {
      std::vector<std::string> argv{c.path};
      argv.insert(argv.end(), r.args.begin(), r.args.end());
      const Ran ran = runCommand(argv);
      EXPECT_EQ(ran.ending, "exit " + std::to_string(c.status)) << name;
      EXPECT_EQ(ran.out, "") << name;
      EXPECT_EQ(ran.err, name + ": " + r.why + "\n");
    }
  }
}

// The picture checks, shapes-scene-check and shapes-icon-check, judge each
// file in turn: a line for each, what is wrong under it, the status of the
// worst; an unreadable file ends the run, and no file is a usage error.
TEST(HarnessTest, PictureChecksJudgeEachFileInTurn) {
  harness::TempDir files;
  const std::string scene = files.file("scene.png"), black = files.file("black.png");
  const std::string missing = files.file("missing.png");
  harness::Image image{400, 300, std::vector<std::uint32_t>(400 * 300, 0), {8, 8, 8}};
  ASSERT_TRUE(harness::writePng(black, image));
  for (const auto& p : harness::sceneProbes(400, 300)) {
    const auto& e = p.expected;
    image.pixels[static_cast<size_t>(p.y) * 400 + static_cast<size_t>(p.x)] =
        static_cast<std::uint32_t>(e.r << 16 | e.g << 8 | e.b);
  }
  ASSERT_TRUE(harness::writePng(scene, image));
  // The same frame as QEMU writes a guest's screen.
  const std::string screen = files.file("screen.ppm");
  {
    std::ofstream ppm(screen, std::ios::binary);
    ppm << "P6\n400 300\n255\n";
    for (auto pixel : image.pixels) {
      ppm << static_cast<char>(pixel >> 16) << static_cast<char>(pixel >> 8 & 0xff)
          << static_cast<char>(pixel & 0xff);
    }
  }
  std::string notTheScene;
  const auto wrong = harness::sceneMismatches(*harness::readPng(black));
  ASSERT_FALSE(wrong.empty());
  for (const auto& w : wrong) notTheScene += "  " + w + "\n";
  notTheScene = black + ": 400x300, not the scene, " + std::to_string(wrong.size()) + " wrong\n" +
                notTheScene;

  struct Case {
    std::vector<std::string> argv;
    int status;
    std::string out;
    std::string err;
  };
  const std::string sceneCheck = SCENE_CHECK_PROGRAM, iconCheck = ICON_CHECK_PROGRAM;
  for (const Case& c : std::vector<Case>{
           {{sceneCheck, scene}, 0, scene + ": 400x300, shows the scene\n", ""},
           {{sceneCheck, screen}, 0, screen + ": 400x300, shows the scene\n", ""},
           {{sceneCheck, "--size", "400x300", scene, black},
            1,
            scene + ": 400x300, shows the scene\n" + notTheScene,
            ""},
           {{sceneCheck, "--size", "640x480", scene},
            1,
            scene + ": 400x300, expected 640x480\n",
            ""},
           {{sceneCheck, scene, missing, black},
            2,
            scene + ": 400x300, shows the scene\n",
            "shapes-scene-check: cannot read " + missing + "\n"},
           {{iconCheck, black, scene},
            1,
            black + ": 400x300, not the icon, 1 wrong\n  400x300 is not square\n" + scene +
                ": 400x300, not the icon, 1 wrong\n  400x300 is not square\n",
            ""},
           {{iconCheck, "--size", "16x16", black}, 1, black + ": 400x300, expected 16x16\n", ""},
           {{iconCheck, missing}, 2, "", "shapes-icon-check: cannot read " + missing + "\n"},
           {{iconCheck}, 2, "", "usage: shapes-icon-check [--size WxH] PICTURE...\n"},
           {{sceneCheck, "--size", "8x8"},
            2,
            "",
            "usage: shapes-scene-check [--size WxH] PICTURE...\n"},
       }) {
    const std::string what = ::testing::PrintToString(c.argv);
    const Ran ran = runCommand(c.argv);
    EXPECT_EQ(ran.ending, "exit " + std::to_string(c.status)) << what;
    EXPECT_EQ(ran.out, c.out) << what;
    EXPECT_EQ(ran.err, c.err) << what;
  }
}

// The tests' reading of /proc (tests/support/processes.h): each process
// once, by its pid, this one among them with its parent.
TEST(HarnessTest, ProcessesAreEachListedOnceByTheirPid) {
  std::vector<pid_t> pids;
  for (const Running& r : running()) {
    EXPECT_GT(r.pid, 0) << r.name;
    pids.push_back(r.pid);
    if (r.pid == getpid()) {
      EXPECT_EQ(getppid(), r.parent);
    }
  }
  EXPECT_EQ(1, std::count(pids.begin(), pids.end(), getpid()));
}

// A PNG written and read back gives the same pixels; what is not a PNG
// reads as nothing.
TEST(HarnessTest, PngRoundTripAndWhatIsNotOne) {
  harness::TempDir files;
  harness::Image image;
  image.width = 3;
  image.height = 2;
  image.pixels = {0xff0000, 0x8080ff, 0x000000, 0x010203, 0xfefdfc, 0x00ff00};
  ASSERT_TRUE(harness::writePng(files.file("a.png"), image));
  auto back = harness::readPng(files.file("a.png"));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(3, back->width);
  EXPECT_EQ(2, back->height);
  EXPECT_EQ(image.pixels, back->pixels);

  std::ofstream(files.file("b.png")) << "not a picture";
  EXPECT_FALSE(harness::readPng(files.file("b.png")).has_value());
  EXPECT_FALSE(harness::readPng(files.file("missing.png")).has_value());
}

// A window is judged as a person sees it, once its frame agrees with its
// state: marked full screen, no part of its frame shows beyond its client.
// mutter 48 marks a window full screen while its title is still round it,
// and takes the title away later (for about 3 s on 2 cores under load).
TEST(HarnessTest, AWindowIsNoLookUntilItsFrameAgreesWithItsState) {
  modes::Context full;
  full.screenWidth = 1024;
  full.screenHeight = 768;
  struct Row {
    const char* name;
    modes::Seen seen;
    bool settled;
    bool fullScreen;  // as asked on a 1024x768 screen
  };
  const Row rows[] = {
      {"its frame gone", {true, {0, 0, 1024, 768}, {0, 0, 1024, 768}}, true, true},
      {"under its title (mutter 48)", {true, {0, 39, 1024, 729}, {0, 0, 1024, 768}}, false, false},
      {"its title above the screen (awesome)",
       {true, {0, 0, 1024, 768}, {0, -21, 1024, 789}},
       true,
       true},
      {"a frame below it on the screen",
       {true, {0, 0, 1024, 740}, {0, 0, 1024, 768}},
       false,
       false},
      {"in a window's frame", {true, {26, 45, 500, 500}, {25, 25, 502, 521}}, false, false},
      {"not marked, under its title", {false, {0, 39, 1024, 729}, {0, 0, 1024, 768}}, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.name) + ": " + modes::toString(row.seen));
    EXPECT_EQ(row.settled, modes::settled(row.seen, 1024, 768));
    EXPECT_EQ(row.fullScreen, modes::matches(row.seen, modes::Look{}, full));
  }
}

// A look-up by title finds the window a manager took in (WM_STATE), never
// the frame around it, not even a frame that bears its client's title, as
// mutter 48's frames client gives every frame; with no manager, the titled
// window shown under the root. Each layout is built by hand on a bare X
// server, the manager's part (WM_STATE, the frames) played by the test.
TEST(HarnessTest, LookUpFindsTheClientNotItsFrame) {
  harness::VirtualDesktop screen(320, 240, "none");
  Display* d = screen.display();
  const Window root = DefaultRootWindow(d);
  struct Layout {
    const char* title;
    bool takenIn;      // WM_STATE on the client
    int frames;        // how many frame windows stand between it and the root
    bool frameTitled;  // the outermost frame bears the client's title
  };
  const Layout layouts[] = {
      {"shown with no manager", false, 0, false},
      {"taken in where it is", true, 0, false},
      {"in a frame", true, 1, false},
      {"in a frame with its title (mutter 48)", true, 1, true},
      {"two frames deep, the outer with its title", true, 2, true},
  };
  struct Built {
    Window client;
    std::vector<Window> frames;
  };
  std::vector<Built> built;
  for (const Layout& layout : layouts) {
    Built b;
    Window parent = root;
    for (int i = 0; i < layout.frames; ++i) {
      b.frames.push_back(XCreateSimpleWindow(d, parent, 5, 5, 60, 60, 0, 0, 0));
      parent = b.frames.back();
    }
    if (layout.frameTitled) XStoreName(d, b.frames.front(), layout.title);
    b.client = XCreateSimpleWindow(d, parent, 0, 0, 40, 40, 0, 0, 0);
    XStoreName(d, b.client, layout.title);
    if (layout.takenIn) {
      const Atom state = harness::atom(d, "WM_STATE");
      const long normal[2] = {NormalState, 0};
      XChangeProperty(d, b.client, state, state, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(normal), 2);
    }
    XMapWindow(d, b.client);
    for (Window f : b.frames) XMapWindow(d, f);
    built.push_back(b);
  }
  XSync(d, False);
  ASSERT_TRUE(harness::waitUntil(
      [&] {
        for (const Built& b : built) {
          XWindowAttributes a{};
          if (XGetWindowAttributes(d, b.client, &a) == 0 || a.map_state != IsViewable) return false;
        }
        return true;
      },
      milliseconds(5000)));
  const std::vector<Window> clients = harness::clientWindows(d);
  for (size_t i = 0; i < built.size(); ++i) {
    SCOPED_TRACE(layouts[i].title);
    EXPECT_EQ(std::optional<Window>(built[i].client), harness::findWindow(d, layouts[i].title));
    EXPECT_EQ(1, std::count(clients.begin(), clients.end(), built[i].client));
    for (Window f : built[i].frames)
      EXPECT_EQ(0, std::count(clients.begin(), clients.end(), f)) << "a frame counted as a client";
  }
}

// A PPM as QEMU's monitor writes a screen (P6, 8 bits a channel) or with
// 16 bits and a comment reads as the same 8-bit pixels; one cut short, or
// of another kind, reads as nothing.
TEST(HarnessTest, PpmOfEightOrSixteenBitsAndWhatIsNotOne) {
  harness::TempDir files;
  const std::vector<std::uint32_t> pixels{0xff0000, 0x8080ff, 0x000000, 0x010203};
  struct Case {
    std::string name;
    std::string bytes;
    bool reads;
  };
  const std::string eight("\xff\x00\x00\x80\x80\xff\x00\x00\x00\x01\x02\x03", 12);
  std::string sixteen;
  for (unsigned char c : eight) sixteen += {static_cast<char>(c), static_cast<char>(c)};
  const std::vector<Case> cases{
      {"eight bits", "P6\n2 2\n255\n" + eight, true},
      {"sixteen bits, a comment", "P6 # QEMU\n2 2 65535\n" + sixteen, true},
      {"pixels cut short", "P6\n2 2\n255\n" + eight.substr(0, 11), false},
      {"no size", "P6\n255\n" + eight, false},
      {"ASCII pixels (P3)", "P3\n2 2\n255\n255 0 0 128 128 255 0 0 0 1 2 3\n", false},
  };
  for (const auto& c : cases) {
    std::ofstream(files.file("a.ppm"), std::ios::binary) << c.bytes;
    auto image = harness::readPicture(files.file("a.ppm"));
    ASSERT_EQ(c.reads, image.has_value()) << c.name;
    if (!c.reads) continue;
    EXPECT_EQ(2, image->width) << c.name;
    EXPECT_EQ(2, image->height) << c.name;
    EXPECT_EQ(pixels, image->pixels) << c.name;
  }
  EXPECT_FALSE(harness::readPpm(files.file("missing.ppm")).has_value());
}

// The guide's recipe is its first sh block, line for line; the word a
// test takes from a line is its last, options and comment left out; its
// downloads are its apt-get install lines alone.
TEST(HarnessTest, RecipeIsTheGuidesFirstShBlock) {
  const std::string guide =
      "# A guide\n\n```\nnot this\n```\n\n```sh\napt-get install a ./b.deb  # c\n"
      "useradd --create-home -s /bin/sh kiosk\nsystemctl set-default graphical.target # boot\n```\n"
      "```sh\nuseradd other\n```\n";
  const auto recipe = harness::shBlock(guide);
  ASSERT_EQ(3u, recipe.size());
  EXPECT_EQ("apt-get install a ./b.deb  # c", recipe[0]);
  EXPECT_EQ("kiosk", harness::recipeWord(recipe, "useradd"));
  EXPECT_EQ("graphical.target", harness::recipeWord(recipe, "systemctl set-default"));
  EXPECT_EQ("", harness::recipeWord(recipe, "reboot"));
  EXPECT_EQ(std::vector<std::string>{"apt-get install --download-only a ./b.deb  # c"},
            harness::recipeDownloads(recipe));
  EXPECT_TRUE(harness::shBlock("```sh\nnever closed\n").empty());
  EXPECT_TRUE(harness::shBlock("no block\n").empty());
}

// The kiosk's unit runs as the user docs/kiosk.md's recipe creates and is
// wanted by the target it makes the default.
TEST(HarnessTest, KioskUnitsUserAndTargetAreTheRecipes) {
  const auto recipe = harness::shBlock(harness::readFile(KIOSK_GUIDE));
  ASSERT_FALSE(recipe.empty()) << "no sh block in " << KIOSK_GUIDE;
  EXPECT_EQ(harness::recipeWord(recipe, "useradd"), harness::kioskUnitValue("User"));
  EXPECT_EQ(harness::recipeWord(recipe, "systemctl set-default"),
            harness::kioskUnitValue("WantedBy"));
}

}  // namespace
