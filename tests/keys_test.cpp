// The key commands against a real GLUT window under a window manager.
#include <GL/freeglut.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <string>
#include <vector>

#include "app/app.h"
#include "support/glut_window.h"
#include "support/modes.h"

namespace {

using harness::milliseconds;
using harness::Rect;

// Asks the current OpenGL context, so it shows what the last reshape set and needs a window open
// first.
std::array<GLint, 4> viewport() {
  std::array<GLint, 4> v{};
  glGetIntegerv(GL_VIEWPORT, v.data());
  return v;
}

// EXPECT_EXIT runs the call in a child process, so the exit does not take the test runner with it.
// The empty pattern accepts whatever the child writes to stderr.
TEST(EscapeTest, EndsTheProcessWithStatusZero) {
  EXPECT_EXIT(handleKey(27, 0, 0), ::testing::ExitedWithCode(0), "");
}

TEST(EscapeTest, EndsTheProcessWhereverThePointerIs) {
  EXPECT_EXIT(handleKey(27, -40, 100000), ::testing::ExitedWithCode(0), "");
}

// The tests call the key handlers directly, then pump events until the window has reached the
// expected state, because the window manager acts on a request in its own time.
class KeysTest : public GlutWindowTest {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(open(1024, 768, Kind::PROGRAM)); }

  // The window after Down: a 500x500 client, its frame's corner at (25, 25).
  bool isWindowed() const {
    return modes::isFixedWindow(screen->display(), window) && glutGet(GLUT_WINDOW_WIDTH) == 500 &&
           glutGet(GLUT_WINDOW_HEIGHT) == 500;
  }
  bool isFull() const {
    return modes::isFullScreenOf(screen->display(), window, 1024, 768) &&
           glutGet(GLUT_WINDOW_WIDTH) == 1024 && glutGet(GLUT_WINDOW_HEIGHT) == 768;
  }

  // A failed ASSERT returns from this helper alone, so callers wrap it in ASSERT_NO_FATAL_FAILURE
  // to stop as well.
  void pressDown() {
    handleSpecialKey(GLUT_KEY_DOWN, 0, 0);
    ASSERT_TRUE(pumpUntil([&] { return isWindowed(); }))
        << "client " << harness::toString(client()) << ", frame " << harness::toString(frame());
  }
  void pressUp() {
    handleSpecialKey(GLUT_KEY_UP, 0, 0);
    ASSERT_TRUE(pumpUntil([&] { return isFull(); })) << "client " << harness::toString(client());
  }

  // Nothing about the window changes for a while.
  void expectUnchangedFor(milliseconds span) {
    Rect c = client();
    Rect f = frame();
    bool full = fullScreen();
    EXPECT_TRUE(
        pumpWhile([&] { return client() == c && frame() == f && fullScreen() == full; }, span))
        << "was " << harness::toString(c) << ", now " << harness::toString(client());
  }
};

TEST_F(KeysTest, DownGivesTheFixedWindowAndASquareProjection) {
  ASSERT_NO_FATAL_FAILURE(pressDown());
  // GLUT's reshape callback gets 500x500.
  EXPECT_TRUE(pumpUntil([] {
    // The viewport shows that the reshape has run; until then the projection read below could
    // still be the full-screen one.
    return viewport() == std::array<GLint, 4>{0, 0, 500, 500};
  })) << ::testing::PrintToString(viewport());
  std::array<GLdouble, 16> m{};
  glGetDoublev(GL_PROJECTION_MATRIX, m.data());
  // In a perspective matrix m[0] is m[5] divided by the aspect ratio, so they are equal just at 1.
  // At 1024x768 m[5] would be 4/3 of m[0].
  EXPECT_DOUBLE_EQ(m[5], m[0]) << "aspect ratio is not 1";
}

TEST_F(KeysTest, DownAgainKeepsTheFixedWindow) {
  ASSERT_NO_FATAL_FAILURE(pressDown());
  handleSpecialKey(GLUT_KEY_DOWN, 0, 0);
  // The window is already in the wanted state, so waiting for it would pass at once; the state has
  // to hold for 300 ms instead.
  EXPECT_TRUE(pumpWhile([&] { return isWindowed(); }, milliseconds(300)));
}

TEST_F(KeysTest, DownUndoesAMoveAndResize) {
  ASSERT_NO_FATAL_FAILURE(pressDown());
  harness::moveResize(screen->display(), window, Rect{200, 150, 321, 123});
  // Without this wait the second Down could be sent while the window still has its 500x500 size,
  // and pressDown would pass with nothing undone.
  ASSERT_TRUE(pumpUntil([&] { return frame().x == 200 && client().width == 321; }))
      << "the window manager did not move it: " << harness::toString(frame());
  ASSERT_NO_FATAL_FAILURE(pressDown());
}

TEST_F(KeysTest, UpReturnsToFullScreen) {
  ASSERT_NO_FATAL_FAILURE(pressDown());
  ASSERT_NO_FATAL_FAILURE(pressUp());
  EXPECT_TRUE(pumpUntil([] {
    return viewport() == std::array<GLint, 4>{0, 0, 1024, 768};
  })) << ::testing::PrintToString(viewport());
}

TEST_F(KeysTest, UpWhileFullScreenChangesNothing) {
  ASSERT_TRUE(isFull());
  handleSpecialKey(GLUT_KEY_UP, 0, 0);
  EXPECT_TRUE(pumpWhile([&] { return isFull(); }, milliseconds(300)));
}

// Every character code but Escape's, in both window modes.
class OtherKeysTest : public KeysTest, public ::testing::WithParamInterface<bool> {
 protected:
  // The parameter is true for the fixed window and false for full screen, the mode the base SetUp
  // leaves.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(KeysTest::SetUp());
    if (GetParam()) {
      ASSERT_NO_FATAL_FAILURE(pressDown());
    }
  }
};

TEST_P(OtherKeysTest, CharacterKeysOtherThanEscapeDoNothing) {
  // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
  // never end.
  for (int key = 0; key <= 255; ++key) {
    if (key != 27) handleKey(static_cast<unsigned char>(key), 10, 10);
  }
  expectUnchangedFor(milliseconds(300));
}

TEST_P(OtherKeysTest, SpecialKeysOtherThanUpAndDownDoNothing) {
  // The last entries are not keys. 27 is Escape as a character but not as a special key, and
  // GLUT_KEY_UP + 256 has the same low byte as Up, so it would catch a handler that cuts the code
  // to eight bits.
  std::vector<int> keys{GLUT_KEY_LEFT,
                        GLUT_KEY_RIGHT,
                        GLUT_KEY_PAGE_UP,
                        GLUT_KEY_PAGE_DOWN,
                        GLUT_KEY_HOME,
                        GLUT_KEY_END,
                        GLUT_KEY_INSERT,
                        GLUT_KEY_NUM_LOCK,
                        GLUT_KEY_BEGIN,
                        GLUT_KEY_DELETE,
                        GLUT_KEY_SHIFT_L,
                        GLUT_KEY_SHIFT_R,
                        GLUT_KEY_CTRL_L,
                        GLUT_KEY_CTRL_R,
                        GLUT_KEY_ALT_L,
                        GLUT_KEY_ALT_R,
                        0,
                        27,
                        -1,
                        INT_MIN,
                        INT_MAX,
                        GLUT_KEY_UP + 256};
#ifdef GLUT_KEY_SUPER_L
  // freeglut 3's; freeglut 2.8 has no Super keys.
  keys.insert(keys.end(), {GLUT_KEY_SUPER_L, GLUT_KEY_SUPER_R});
#endif
  for (int f = GLUT_KEY_F1; f <= GLUT_KEY_F12; ++f) keys.push_back(f);
  for (int key : keys) handleSpecialKey(key, 10, 10);
  // One check covers the whole batch, so a failure does not tell which key caused it.
  expectUnchangedFor(milliseconds(300));
}

INSTANTIATE_TEST_SUITE_P(Modes, OtherKeysTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Windowed" : "FullScreen";
                         });

}  // namespace
