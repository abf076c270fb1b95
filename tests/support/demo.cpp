#include "support/demo.h"

#include "desktop/scene.h"
#include "support/modes.h"

using desktop::milliseconds;
using desktop::Rect;

const char* const DEMO_PROGRAM = SHAPES_DEMO;
const char* const DEMO_PROGRAM_UNSANITIZED = SHAPES_DEMO_UNSANITIZED;

void PrintTo(const Platform& p, std::ostream* out) { *out << p.name; }

Platform builtProgram() {
  Platform p;
  p.name = "Linux";
  p.launch.command = {DEMO_PROGRAM};
  return p;
}

void DemoTest::start(int width, int height, std::vector<std::string> args, milliseconds patience) {
  ASSERT_TRUE(platform.desktop == "openbox" || platform.desktop == "none")
      << "no desktop named " << platform.desktop;
  screen = std::make_unique<desktop::Desktop>(width, height, platform.desktop == "openbox");
  d = screen->display();
  const auto& command = platform.launch.command;
  args.insert(args.begin(), command.begin(), command.end());
  desktop::Streams streams{files.file("out"), files.file("err")};
  demo =
      std::make_unique<desktop::Process>(args, screen->environment(platform.launch.env), streams);
  ASSERT_TRUE(desktop::waitUntil(
      [&] {
        auto w = desktop::findWindow(d, scene::TITLE);
        if (w) window = *w;
        return w.has_value() || !demo->running();
      },
      patience))
      << "no window titled \"" << scene::TITLE
      << "\"; titles seen: " << ::testing::PrintToString(desktop::windowTitles(d));
  ASSERT_NE(0u, window) << "the program ended: " << stderrText();
}

void DemoTest::TearDown() {
  if (demo && quiet) {
    EXPECT_EQ("", stdoutText()) << "printed on standard output";
    EXPECT_EQ(platform.knownStderr, stderrText()) << "printed on standard error";
  }
}

std::string DemoTest::stdoutText() const { return desktop::readFile(files.file("out")); }
std::string DemoTest::stderrText() const { return desktop::readFile(files.file("err")); }

Rect DemoTest::client() const { return desktop::clientRect(d, window).value_or(Rect{}); }
Rect DemoTest::frame() const { return desktop::frameRect(d, window).value_or(Rect{}); }

bool DemoTest::isFull() const {
  return modes::isFullScreenOf(d, window, screen->width(), screen->height());
}

bool DemoTest::isWindowed() const { return modes::isFixedWindow(d, window, platform.frameInset); }

std::string DemoTest::geometry() const {
  return "client " + desktop::toString(client()) + ", frame " + desktop::toString(frame()) +
         (desktop::isFullScreen(d, window) ? ", full screen" : ", not full screen");
}

void DemoTest::expectState(const std::function<bool()>& state, const std::string& what,
                           milliseconds patience) {
  ASSERT_TRUE(desktop::waitUntil(state, patience)) << "never " << what << ": " << geometry();
  ASSERT_FALSE(desktop::waitUntil([&] { return !state(); }, milliseconds(200)))
      << "left " << what << ": " << geometry();
}

void DemoTest::expectScene(milliseconds patience) {
  std::vector<std::string> wrong;
  bool right = desktop::waitUntil(
      [&] {
        wrong = scene::checkOnScreen(d, window);
        return wrong.empty();
      },
      patience);
  EXPECT_TRUE(right) << geometry() << ": " << ::testing::PrintToString(wrong);
}

void DemoTest::key(unsigned long keysym, std::initializer_list<unsigned long> modifiers) {
  ASSERT_TRUE(desktop::tapKey(d, keysym, modifiers)) << "no key for keysym " << keysym;
}

void DemoTest::expectExitStatus(int code, milliseconds patience) {
  auto status = demo->wait(patience);
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_EQ("exit " + std::to_string(code), desktop::describeStatus(*status));
}
