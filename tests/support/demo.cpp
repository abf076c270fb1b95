/*
 * Runs the program on a virtual desktop of its own and gives tests the calls that press keys and
 * wait for a look, the scene or the exit. start() has to come first, as it sets the screen,
 * display, process and window the other methods use. A look is judged by reading the window
 * through modes::see and comparing it with modes::matches, polled until it fits and then watched
 * for a while. Methods that use ASSERT return only from themselves, so callers wrap them in
 * ASSERT_NO_FATAL_FAILURE to stop as well.
 */
#include "support/demo.h"

#include <chrono>

#include "harness/scene.h"
#include "support/modes.h"

using harness::milliseconds;
using harness::Rect;

void PrintTo(const Platform& p, std::ostream* out) { *out << p.name; }

// Each entry removes at most one line: before, then at least four lowercase hex digits, then
// after. With before "at 0x" and after a line end, "at 0x7f3a" and its line end are cut, while "at
// 0x7f" stays, having two digits. A second such line stays too, unless the entry is listed twice.
std::string withoutKnownLines(std::string text, const std::vector<KnownLine>& lines) {
  for (const KnownLine& line : lines) {
    for (auto at = text.find(line.before); at != std::string::npos;
         at = text.find(line.before, at + 1)) {
      const auto number = at + line.before.size();
      const auto end = text.find_first_not_of("0123456789abcdef", number);
      if (end != std::string::npos && end - number >= 4 &&
          text.compare(end, line.after.size(), line.after) == 0) {
        text.erase(at, end + line.after.size() - at);
        break;
      }
    }
  }
  return text;
}

Platform builtProgram() {
  Platform p;
  p.name = "Linux";
  p.launch.command = {DEMO_PROGRAM};
  return p;
}

void DemoTest::start(int width, int height, std::vector<std::string> args, milliseconds patience) {
  const auto starting = std::chrono::steady_clock::now();
  screen =
      std::make_unique<harness::VirtualDesktop>(width, height, platform.desktop, platform.server);
  d = screen->display();
  // The probe runs to its end on the same desktop before the program starts. Its output has files
  // of its own, so TearDown does not take it for the program's.
  if (!platform.probe.empty()) {
    harness::Process probe(platform.probe, screen->environment(platform.launch.env),
                           {files.file("probe.out"), files.file("probe.err")});
    // Past that the platform is broken, not slow.
    ASSERT_TRUE(probe.wait(milliseconds(300000)).has_value())
        << platform.probe.front() << " did not end in 300 s";
  }
  // Until the window shows, the desktop's start (and the platform's probe)
  // is what the machine has shown of its speed: the wait for the window is
  // at least STARTS_OF_PATIENCE times that (scaled).
  started = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - starting);
  const auto& command = platform.launch.command;
  // The launch command goes in front of the test's arguments, so a wrapper such as valgrind with
  // its options still comes first.
  args.insert(args.begin(), command.begin(), command.end());
  harness::Streams streams{files.file("out"), files.file("err")};
  std::vector<std::string> env = platform.launch.env;
  if (platform.statusFile) {
    env.push_back(platform.statusFile->variable + "=" +
                  platform.statusFile->path(files.file("status")));
  }
  demo = std::make_unique<harness::Process>(args, screen->environment(env), streams);
  const std::string title = harness::expectedTitle();
  auto found = harness::waitForWindow(
      d, title, [&] { return demo->running(); }, scaled(patience));
  // Having no window has two causes. This check fails while the program still runs; the next one
  // fails once it has ended, so its wait of 0 ms has a status to report.
  ASSERT_TRUE(found || !demo->running())
      << "no window titled \"" << title
      << "\"; titles seen: " << ::testing::PrintToString(harness::windowTitles(d));
  ASSERT_TRUE(found) << "the program ended (" << endedWith(*demo->wait(milliseconds(0)))
                     << ") with no window; it printed \"" << stdoutText() << "\" and \""
                     << stderrText() << "\"";
  window = *found;
  // Measured again, now with the program's own start included, so that later scaled waits allow
  // for a slow one.
  started = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - starting);
}

void DemoTest::TearDown() {
  // demo is null when start() failed before launching anything, and then there is no output to
  // judge.
  if (demo && quiet) {
    EXPECT_EQ("", stdoutText()) << "printed on standard output";
    EXPECT_EQ(platform.knownStderr, withoutKnownLines(stderrText(), platform.knownLines))
        << "printed on standard error, all of it: " << ::testing::PrintToString(stderrText());
  }
}

std::string DemoTest::stdoutText() const { return harness::readFile(files.file("out")); }
std::string DemoTest::stderrText() const { return harness::readFile(files.file("err")); }

Rect DemoTest::client() const { return harness::clientRect(d, window).value_or(Rect{}); }
Rect DemoTest::frame() const { return harness::visibleFrame(d, window).value_or(Rect{}); }

modes::Seen DemoTest::seen() const { return modes::see(d, window).value_or(modes::Seen{}); }

modes::Context DemoTest::context(std::optional<Rect> asked, const modes::Seen& before) const {
  modes::Context c;
  c.screenWidth = screen->width();
  c.screenHeight = screen->height();
  c.asked = asked;
  c.before = before;
  c.restored = restored;
  c.inset = platform.frameInset;
  return c;
}

// A window that cannot be read matches no look, not even one that an empty Seen might fit.
bool DemoTest::looks(const modes::Look& look, const modes::Context& context) const {
  auto now = modes::see(d, window);
  return now && modes::matches(*now, look, context);
}

bool DemoTest::isFull() const { return looks(platform.expect.start, context(std::nullopt)); }

bool DemoTest::isWindowed() const {
  return looks(platform.expect.downFromFull, context(Rect{25, 25, 500, 500}));
}

std::string DemoTest::geometry() const {
  std::string x = harness::toString(harness::frameRect(d, window).value_or(Rect{}));
  const modes::Seen now = seen();
  const bool settled = modes::settled(now, screen->width(), screen->height());
  return modes::toString(now) + (settled ? "" : " (its frame not yet its state's)") + ", X frame " +
         x;
}

void DemoTest::expectState(const std::function<bool()>& state, const std::string& what,
                           milliseconds patience, milliseconds hold) {
  // Two waits: the first, scaled, until the state holds; the second for its opposite, which must
  // not turn up within hold. A passing call therefore takes at least hold.
  ASSERT_TRUE(harness::waitUntil(state, scaled(patience)))
      << "never " << what << " in " << scaled(patience).count() << " ms (the start took "
      << started.count() << " ms): " << geometry();
  ASSERT_FALSE(harness::waitUntil([&] { return !state(); }, hold))
      << "left " << what << ": " << geometry();
}

void DemoTest::expectLook(const modes::Look& look, const modes::Context& context) {
  // A request the desktop ignores must stay ignored for longer than it
  // takes a desktop to carry one out.
  milliseconds hold(look.kind == modes::Look::UNCHANGED ? 1500 : 200);
  std::string what = modes::describe(look);
  if (look.kind == modes::Look::ASKED) {
    what = context.asked ? harness::toString(*context.asked) + " (corner and client size)"
                         : "full screen";
  }
  auto state = [&] { return looks(look, context); };
  // The result is dropped on purpose: this only lets the flicker pass, and expectState below still
  // gives the verdict.
  if (!platform.expect.unsteady.empty()) {
    // Waits until it has held a while at once, the desktop's flicker over.
    harness::waitUntilSteady(state, milliseconds(1000), scaled(DEADLINE));
  }
  expectState(state, what, DEADLINE, hold);
}

void DemoTest::expectScene(milliseconds patience) {
  // Filled anew by each poll, so a failure prints what was wrong at the last look and not
  // everything seen on the way.
  std::vector<std::string> wrong;
  bool right = harness::waitUntil(
      [&] {
        wrong = harness::checkSceneOnScreen(d, window);
        return wrong.empty();
      },
      scaled(patience));
  EXPECT_TRUE(right) << geometry() << ": " << ::testing::PrintToString(wrong);
}

void DemoTest::key(unsigned long keysym, std::initializer_list<unsigned long> modifiers) {
  if (harness::windowManager(platform.desktop).pointerFocus) harness::pointAt(d, window);
  ASSERT_TRUE(harness::tapKey(d, keysym, modifiers)) << "no key for keysym " << keysym;
}

void DemoTest::expectExitStatus(int code, milliseconds patience) {
  auto status = demo->wait(scaled(patience));
  // ASSERT, as the status is dereferenced next and is empty while the program runs.
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_EQ("exit " + std::to_string(code), endedWith(*status));
}

std::string DemoTest::endedWith(int waitStatus) const {
  const std::string process = harness::describeStatus(waitStatus);
  if (!platform.statusFile) return process;
  // The number, and the platform's line end.
  std::string written = harness::readFile(files.file("status"));
  // For blank or empty text find_last_not_of gives npos, and npos + 1 is 0, so everything is
  // erased and the next line reports a missing status. A "3" followed by a line end becomes "exit
  // 3".
  written.erase(written.find_last_not_of(" \r\n") + 1);
  if (written.empty()) return "no status written; the process ended with " + process;
  return "exit " + written;
}
