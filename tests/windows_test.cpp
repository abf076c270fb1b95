// The Windows program, cross-built with MinGW-w64, as a Windows user meets
// it: run under Wine on a virtual desktop of its own, and read from its PE
// file. Every run gets a fresh Wine prefix (a ctest fixture); the tests
// take it in turn, and no Wine process outlives a test.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "harness/harness.h"
#include "support/build_values.h"
#include "support/core.h"
#include "support/demo.h"

namespace {

using harness::milliseconds;

// Wine's settings for every run: the prefix of this test run, no debug
// output of Wine's own, and no offer to download .NET or an HTML engine.
std::vector<std::string> wineEnvironment() {
  return {std::string("WINEPREFIX=") + WINE_PREFIX, "WINEDEBUG=-all",
          "WINEDLLOVERRIDES=mscoree=;mshtml="};
}

// Ends every Wine process of the prefix and its wineserver, before a test
// and after it: a wineserver left from an earlier run slows the next one.
class WineServerReset : public ::testing::Environment {
 public:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }

 private:
  static void reset() {
    harness::Process kill({WINESERVER_PROGRAM, "-k"}, wineEnvironment());
    kill.wait(milliseconds(10000));
    harness::Process gone({WINESERVER_PROGRAM, "-w"}, wineEnvironment());
    gone.wait(milliseconds(10000));
  }
};
const auto* const wineServerReset = ::testing::AddGlobalTestEnvironment(new WineServerReset);

// --- The PE file -----------------------------------------------------------

// What a PE file's headers say, as MinGW-w64's objdump prints them.
struct PeFile {
  std::string subsystem;                                 // "Windows CUI", "Windows GUI", ...
  std::map<std::string, std::set<std::string>> imports;  // DLL name -> imported names
};

PeFile readPe(const std::string& path) {
  harness::TempDir dir;
  harness::Process objdump({MINGW_OBJDUMP, "-p", path}, {}, {dir.file("out"), dir.file("err")});
  auto status = objdump.wait(milliseconds(10000));
  EXPECT_TRUE(status && harness::describeStatus(*status) == "exit 0")
      << "objdump -p " << path << ": " << harness::readFile(dir.file("err"));
  PeFile pe;
  std::istringstream text(harness::readFile(dir.file("out")));
  std::string line;
  std::string dll;
  while (std::getline(text, line)) {
    std::istringstream words(line);
    std::string first;
    words >> first;
    if (first == "Subsystem") {
      auto open = line.find('(');
      auto close = line.rfind(')');
      if (open != std::string::npos && close > open)
        pe.subsystem = line.substr(open + 1, close - open - 1);
    } else if (first == "DLL" && line.find("DLL Name: ") != std::string::npos) {
      dll = line.substr(line.find("DLL Name: ") + 10);
    } else if (!dll.empty() && line.empty()) {
      dll.clear();
    } else if (!dll.empty()) {
      // "	879c	    3  __glutInitWithExit": address, hint, name.
      std::string hint;
      std::string name;
      if (words >> hint >> name &&
          first.find_first_not_of("0123456789abcdef") == std::string::npos &&
          hint.find_first_not_of("0123456789") == std::string::npos)
        pe.imports[dll].insert(name);
    }
  }
  return pe;
}

// Every name the file imports, from whichever DLL.
std::set<std::string> importedNames(const PeFile& pe) {
  std::set<std::string> names;
  for (const auto& [dll, imported] : pe.imports) names.insert(imported.begin(), imported.end());
  return names;
}

struct SubsystemCase {
  std::string name;
  std::string program;
  std::string subsystem;
};
void PrintTo(const SubsystemCase& c, std::ostream* out) { *out << c.name; }

class SubsystemTest : public ::testing::TestWithParam<SubsystemCase> {};

// The real program is a console program; the GUI variant shows that the
// check can tell.
TEST_P(SubsystemTest, IsReadFromThePeFile) {
  EXPECT_EQ(GetParam().subsystem, readPe(GetParam().program).subsystem);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, SubsystemTest,
    ::testing::Values(SubsystemCase{"TheProgram", WINDOWS_PROGRAM, "Windows CUI"},
                      SubsystemCase{"TheGuiVariant", WINDOWS_GUI_VARIANT, "Windows GUI"}),
    [](const ::testing::TestParamInfo<SubsystemCase>& info) { return info.param.name; });

// freeglut's header routes glutInit and glutCreateWindow through the entry
// points that take the runtime's exit; the plain ones are not called.
TEST(PeFileTest, GlutIsEnteredThroughItsExitHooks) {
  auto names = importedNames(readPe(WINDOWS_PROGRAM));
  EXPECT_EQ(1u, names.count("__glutInitWithExit"));
  EXPECT_EQ(1u, names.count("__glutCreateWindowWithExit"));
  EXPECT_EQ(0u, names.count("glutInit"));
  EXPECT_EQ(0u, names.count("glutCreateWindow"));
  EXPECT_EQ(1u, names.count("glutMainLoop")) << "the import table was not read";
}

// --- The program under Wine ------------------------------------------------

// "Z:\work\...": how Wine names a path of this machine to the program.
std::string windowsPath(const std::string& path) {
  std::string p = "Z:" + path;
  for (char& c : p) c = c == '/' ? '\\' : c;
  return p;
}

// `command` (a Windows command line's words) run by cmd through
// wine_exit_status.cmd, which writes the exit status that Windows gives it
// to the file DemoTest names: the wait status of a Wine process is not its
// exit status when its exit is slow (WineExitStatusTest, below).
std::vector<std::string> withExitStatus(std::vector<std::string> command) {
  command.insert(command.begin(),
                 {WINE_PROGRAM, "cmd", "/c", windowsPath(WINE_EXIT_STATUS_SCRIPT)});
  return command;
}
const Platform::StatusFile WINE_STATUS_FILE{"SHAPES_EXIT_STATUS", windowsPath};

// wineserver kills (SIGKILL) a process that is still there about half a
// second after it closed its connection to the server, which is where a
// Wine process's exit begins: the wait status of a process whose exit a
// loaded machine holds back is signal 9, whatever its exit status. Windows'
// own view of it, as a batch file reads it, holds. Shown on cmd's "exit 3"
// with the exit of every process held back by a second
// (tests/support/slow_exit.cpp).
TEST(WineExitStatusTest, IsWindowsOwnWhenTheExitIsSlow) {
  harness::TempDir dir;
  std::vector<std::string> env = wineEnvironment();
  env.insert(env.end(),
             {std::string("LD_PRELOAD=") + SLOW_EXIT_LIBRARY, "SHAPES_SLOW_EXIT_MS=1000",
              WINE_STATUS_FILE.variable + "=" + WINE_STATUS_FILE.path(dir.file("status"))});
  const std::vector<std::string> exit3{"cmd", "/c", "exit", "3"};
  std::vector<std::string> bare{WINE_PROGRAM};
  bare.insert(bare.end(), exit3.begin(), exit3.end());
  harness::Process alone(bare, env, {dir.file("out"), dir.file("err")});
  auto status = alone.wait(milliseconds(60000));
  ASSERT_TRUE(status.has_value()) << "cmd /c exit 3 still running";
  EXPECT_EQ("signal 9", harness::describeStatus(*status)) << "Wine let a slow exit end";

  harness::Process wrapped(withExitStatus(exit3), env, {dir.file("out"), dir.file("err")});
  ASSERT_TRUE(wrapped.wait(milliseconds(60000)).has_value()) << "cmd /c exit 3 still running";
  EXPECT_EQ("3\r\n", harness::readFile(dir.file("status")));
}

// The line Wine prints when a thread of one of its processes faults on
// reading `target` at `address` and nothing handles it, as kernelbase
// writes it.
std::string wineFaultLine(const std::string& target, const std::string& address,
                          const std::string& thread) {
  return "wine: Unhandled page fault on read access to " + target + " at address " + address +
         " (thread " + thread + "), starting debugger...\n";
}

// `text` with `line` put in at `at`.
std::string withLineAt(std::string text, const std::string& line, std::size_t at) {
  return text.insert(at, line);
}

// Wine's own race as its session starts, which the program has no part in
// (docs/windows.md): winedevice.exe reports its service group running
// before its ntoskrnl.exe has made the PnP manager's driver object, and
// services.exe then has it load the group's first driver (wineusb.sys),
// whose root device ntoskrnl.exe creates for the PnP manager: while that
// is still NULL, IoCreateDevice reads NULL's DeviceObject and the thread
// faults. Every process of Wine's session writes to the standard error of
// the command that started the session, here the program's; the program
// runs on. The address is that read's in the ntoskrnl.exe of Debian's Wine
// 8.0~repack-4, which Wine loads at its own base: another Wine's line, or
// another fault, is not this one. The thread's number is all that changes.
KnownLine wineDeviceRace() {
  const std::string thread = "THREAD";
  const std::string line = wineFaultLine("0000000000000008", "000000031CAA2391", thread);
  const auto at = line.find(thread);
  return {line.substr(0, at), line.substr(at + thread.size())};
}

// The program started from a command prompt, as cmd starts it. freeglut warns,
// with Windows' line ends, that it could not open a device context for the
// screen: that warning is freeglut's, about Wine, not the program's. Wine
// keeps Windows' frame, where GLUT places the window, 4 pixels left of the
// client and 23 above it (the border and caption of its default theme);
// openbox draws a frame of its own.
Platform wine() {
  Platform p;
  p.name = "Wine";
  p.launch = {withExitStatus({windowsPath(WINDOWS_PROGRAM)}), wineEnvironment()};
  p.statusFile = WINE_STATUS_FILE;
  // A Wine process's start: on a loaded 2-core machine the window came
  // after 15 s where the desktop had started in under one.
  p.probe = {WINE_PROGRAM, "cmd", "/c", "exit"};
  p.knownStderr = "freeglut (" + windowsPath(WINDOWS_PROGRAM) +
                  "): fgPlatformInitialize: CreateDC failed, Screen size info may be incorrect\r\n"
                  "This is quite likely caused by a bad '-display' parameter\r\n";
  p.knownLines = {wineDeviceRace()};
  p.frameInset = modes::FrameInset{4, 23};
  return p;
}

INSTANTIATE_TEST_SUITE_P(Windows, CoreTest, ::testing::ValuesIn(coreCases({wine()})), coreCaseName);

// --- What Wine prints of its own ---------------------------------------------

struct WineOutputCase {
  std::string name;
  std::string printed;  // the whole of standard error
  bool accepted;        // as Wine's output with nothing of the program's
};
void PrintTo(const WineOutputCase& c, std::ostream* out) { *out << c.name; }

std::vector<WineOutputCase> wineOutputCases() {
  const std::string freeglut = wine().knownStderr;
  const std::string race = wineFaultLine("0000000000000008", "000000031CAA2391", "007c");
  const std::string warning = "fgPlatformInitialize";
  const std::size_t split = freeglut.find(warning);
  return {
      {"FreeglutsWarningAlone", freeglut, true},
      {"TheRaceFirst", race + freeglut, true},  // as a 2-core run of f5b35a2 printed it
      {"TheRaceLast", withLineAt(freeglut, race, freeglut.size()), true},
      // Between two of freeglut's writes: another process writes it whole.
      {"TheRaceWithinFreeglutsLine", withLineAt(freeglut, race, split), true},
      {"TheRaceInAnotherThread",
       wineFaultLine("0000000000000008", "000000031CAA2391", "01a4") + freeglut, true},
      {"TheRaceTwice", race + race + freeglut, false},
      {"TheRaceWithoutFreeglutsWarning", race, false},
      {"AnotherAddress", wineFaultLine("0000000000000008", "000000031CAA2392", "007c") + freeglut,
       false},
      {"AnotherTarget", wineFaultLine("0000000000000010", "000000031CAA2391", "007c") + freeglut,
       false},
      {"TheProgramsOwnFault",
       wineFaultLine("0000000000000008", "0000000140001542", "0024") + freeglut, false},
      {"AWriteFault",
       "wine: Unhandled page fault on write access to 0000000000000008 at address "
       "000000031CAA2391 (thread 007c), starting debugger...\n" +
           freeglut,
       false},
      {"AShortThreadNumber", wineFaultLine("0000000000000008", "000000031CAA2391", "7c") + freeglut,
       false},
      {"NoThread",
       "wine: Unhandled page fault on read access to 0000000000000008 at address "
       "000000031CAA2391 (thread ), starting debugger...\n" +
           freeglut,
       false},
      {"WithoutItsLineEnd", freeglut + race.substr(0, race.size() - 1), false},
      {"WithWindowsLineEnd", race.substr(0, race.size() - 1) + "\r\n" + freeglut, false},
      {"AnythingElse", race + freeglut + "shapes-demo\n", false},
  };
}

class WineOutputTest : public ::testing::TestWithParam<WineOutputCase> {};

// Wine's race is taken as the platform's only in the very form Wine prints
// it, once, and excuses nothing else.
TEST_P(WineOutputTest, IsTakenOnlyAsWinePrintsIt) {
  const Platform platform = wine();
  EXPECT_EQ(GetParam().accepted,
            platform.knownStderr == withoutKnownLines(GetParam().printed, platform.knownLines))
      << ::testing::PrintToString(GetParam().printed);
}

INSTANTIATE_TEST_SUITE_P(Printed, WineOutputTest, ::testing::ValuesIn(wineOutputCases()),
                         [](const ::testing::TestParamInfo<WineOutputCase>& info) {
                           return info.param.name;
                         });

// --- The window's icon -------------------------------------------------------

// freeglut gives its window class the icon group named GLUT_ICON, and Wine
// gives the X window that class's icon as _NET_WM_ICON: the title bar and
// the taskbar show the program's icon, not Windows' default.
TEST_F(DemoTest, TheWindowShowsTheProgramsIcon) {
  platform = wine();
  ASSERT_NO_FATAL_FAILURE(start(1024, 768));
  harness::waitUntil([&] { return harness::windowIconMismatches(d, window).empty(); },
                     scaled(DEADLINE));
  EXPECT_EQ(std::vector<std::string>{}, harness::windowIconMismatches(d, window));
}

// --- The console -------------------------------------------------------------

// Started the way Windows starts a program from its command prompt or
// Explorer: in a console of its own, which Wine shows as a window titled
// with the program's path. What it prints goes to that console.
class ConsoleTest : public DemoTest {
 protected:
  void startInConsole(const std::string& program) {
    platform = wine();
    platform.launch.command = withExitStatus({"start", "/wait", "/unix", program});
    platform.knownStderr.clear();
    title = windowsPath(program);
    start(1024, 768);
  }
  // The console window beside the graphics window, if there is one.
  std::optional<Window> console() const {
    for (Window w : harness::clientWindows(d)) {
      if (w != window && harness::windowTitle(d, w) == title) return w;
    }
    return std::nullopt;
  }
  std::string titles() const { return ::testing::PrintToString(harness::windowTitles(d)); }

  // The console's title: the program's path, as Windows names it.
  std::string title;
};

// The console window is there from the start and stays while the window
// changes mode; it goes with the program.
TEST_F(ConsoleTest, StandsBesideTheWindowWhileTheProgramRuns) {
  ASSERT_NO_FATAL_FAILURE(startInConsole(WINDOWS_PROGRAM));
  ASSERT_NO_FATAL_FAILURE(expectFull());
  ASSERT_TRUE(harness::waitUntil([&] { return console().has_value(); }, scaled(DEADLINE)))
      << "no console window; windows: " << titles();
  Window first = *console();
  ASSERT_NO_FATAL_FAILURE(key(XK_Down));
  ASSERT_NO_FATAL_FAILURE(expectWindowed());
  ASSERT_NO_FATAL_FAILURE(key(XK_Up));
  ASSERT_NO_FATAL_FAILURE(expectFull());
  EXPECT_EQ(std::optional<Window>(first), console()) << "windows: " << titles();
  ASSERT_NO_FATAL_FAILURE(key(XK_Escape));
  ASSERT_NO_FATAL_FAILURE(expectExitStatus(0));
  EXPECT_TRUE(harness::waitUntil([&] { return !console().has_value(); }, scaled(DEADLINE)))
      << "the console outlived the program";
}

// The same check on the GUI variant finds no console: it can fail.
TEST_F(ConsoleTest, IsNotThereForTheGuiVariant) {
  ASSERT_NO_FATAL_FAILURE(startInConsole(WINDOWS_GUI_VARIANT));
  ASSERT_NO_FATAL_FAILURE(expectFull());
  EXPECT_FALSE(
      harness::waitUntil([&] { return console().has_value(); }, scaled(milliseconds(3000))))
      << "a console window for a GUI program; windows: " << titles();
  ASSERT_NO_FATAL_FAILURE(key(XK_Escape));
  ASSERT_NO_FATAL_FAILURE(expectExitStatus(0));
}

}  // namespace
