#include "support/demo.h"

#include <fstream>

#include "support/scene.h"

using desktop::milliseconds;
using desktop::Rect;

const char* const DEMO_PROGRAM = SHAPES_DEMO;
const char* const DEMO_PROGRAM_UNSANITIZED = SHAPES_DEMO_UNSANITIZED;

void DemoTest::start(int width, int height, std::vector<std::string> args,
                     std::vector<std::string> wrapper, const char* program, milliseconds patience) {
  screen = std::make_unique<desktop::Desktop>(width, height);
  d = screen->display();
  args.insert(args.begin(), program);
  args.insert(args.begin(), wrapper.begin(), wrapper.end());
  desktop::Streams streams{files.file("out"), files.file("err")};
  demo = std::make_unique<desktop::Process>(args, screen->environment(), streams);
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
    EXPECT_EQ("", stderrText()) << "printed on standard error";
  }
}

std::string DemoTest::stdoutText() const { return desktop::readFile(files.file("out")); }
std::string DemoTest::stderrText() const { return desktop::readFile(files.file("err")); }

Rect DemoTest::client() const { return desktop::clientRect(d, window).value_or(Rect{}); }
Rect DemoTest::frame() const { return desktop::frameRect(d, window).value_or(Rect{}); }

bool DemoTest::isFull() const {
  return desktop::isFullScreen(d, window) &&
         client() == Rect{0, 0, screen->width(), screen->height()};
}

bool DemoTest::isWindowed() const {
  Rect c = client();
  Rect f = frame();
  return !desktop::isFullScreen(d, window) && c.width == 500 && c.height == 500 && f.x == 25 &&
         f.y == 25;
}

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
  std::vector<std::string> wrong{"no image"};
  bool right = desktop::waitUntil(
      [&] {
        Rect c = client();
        auto image = desktop::grab(d, window);
        if (!image || image->width != c.width || image->height != c.height) return false;
        wrong = scene::mismatches(*image);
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

namespace {

long statusField(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string name;
  while (status >> name) {
    if (name == field + ":") {
      long kib = 0;
      status >> kib;
      return kib;
    }
    status.ignore(1 << 20, '\n');
  }
  return -1;
}

}  // namespace

long peakRssKiB(pid_t pid) { return statusField(pid, "VmHWM"); }
long rssKiB(pid_t pid) { return statusField(pid, "VmRSS"); }
