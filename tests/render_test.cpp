// The render state, the view that follows the window and the pixels of a
// frame, checked against a real OpenGL context (Mesa's software renderer)
// in a real window.
#include <GL/freeglut.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <ostream>
#include <string>

#include "harness/scene.h"
#include "render/render.h"
#include "support/glut_window.h"

namespace {

using Matrix = std::array<double, 16>;

Matrix currentMatrix(GLenum which) {
  Matrix m{};
  glGetDoublev(which, m.data());
  return m;
}

// The column-major matrix of an 80 degree perspective, near 1, far 5000.
Matrix perspective(double aspect) {
  const double f = 1.0 / std::tan(40.0 * 3.14159265358979323846 / 180.0);
  Matrix m{};
  m[0] = f / aspect;
  m[5] = f;
  m[10] = (5000.0 + 1.0) / (1.0 - 5000.0);
  m[11] = -1.0;
  m[14] = 2.0 * 5000.0 * 1.0 / (1.0 - 5000.0);
  return m;
}

void expectMatrixNear(const Matrix& expected, const Matrix& actual) {
  for (int i = 0; i < 16; ++i) {
    EXPECT_NEAR(expected[i], actual[i], 1e-6 + 1e-6 * std::fabs(expected[i])) << "element " << i;
  }
}

std::array<GLint, 4> viewport() {
  std::array<GLint, 4> v{};
  glGetIntegerv(GL_VIEWPORT, v.data());
  return v;
}

GLint integer(GLenum which) {
  GLint value = 0;
  glGetIntegerv(which, &value);
  return value;
}

class RenderTest : public GlutWindowTest {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(open(2000, 1200, Kind::BARE)); }
};

TEST_F(RenderTest, InitRenderStateSetsTheFixedStateAndLeavesTheRestAtDefaults) {
  ASSERT_EQ(GL_SMOOTH, integer(GL_SHADE_MODEL)) << "a fresh context should start smooth";
  initRenderState();

  EXPECT_EQ(GL_FLAT, integer(GL_SHADE_MODEL));
  EXPECT_EQ(GL_BACK, integer(GL_CULL_FACE_MODE));
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  std::array<GLfloat, 4> clear{};
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear.data());
  EXPECT_EQ((std::array<GLfloat, 4>{0.0f, 0.0f, 0.0f, 0.5f}), clear);
  EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
  EXPECT_EQ(GL_NICEST, integer(GL_PERSPECTIVE_CORRECTION_HINT));

  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_EQ(GL_CCW, integer(GL_FRONT_FACE));
  EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

struct ViewCase {
  int width;
  int height;
  double aspect;  // expected aspect ratio
};

void PrintTo(const ViewCase& c, std::ostream* out) {
  *out << c.width << "x" << c.height << ", aspect " << c.aspect;
}

class ReshapeTest : public RenderTest, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(ReshapeTest, ViewportIsTheWholeWindowAndTheProjectionKeepsItsAspect) {
  const ViewCase& c = GetParam();
  // Something in the modelview matrix that the reshape must leave alone.
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(1.0f, 2.0f, 3.0f);
  Matrix modelview = currentMatrix(GL_MODELVIEW_MATRIX);

  reshapeView(c.width, c.height);

  EXPECT_EQ((std::array<GLint, 4>{0, 0, c.width, c.height}), viewport());
  expectMatrixNear(perspective(c.aspect), currentMatrix(GL_PROJECTION_MATRIX));
  EXPECT_EQ(GL_PROJECTION, integer(GL_MATRIX_MODE));
  expectMatrixNear(modelview, currentMatrix(GL_MODELVIEW_MATRIX));
  EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ReshapeTest,
    ::testing::Values(ViewCase{640, 480, 4.0 / 3.0},     // not the integer quotient 1
                      ViewCase{500, 500, 1.0},           // the window after Down
                      ViewCase{1920, 1080, 16.0 / 9.0},  // wide
                      ViewCase{3, 7, 3.0 / 7.0},         // tall: integer division would give 0
                      ViewCase{1, 1, 1.0},               // the smallest real window
                      ViewCase{800, 0, 800.0}),          // no height: aspect is the width
    [](const ::testing::TestParamInfo<ViewCase>& info) {
      return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
    });

TEST_F(RenderTest, ZeroWidthGivesAnEmptyViewportWithoutError) {
  reshapeView(0, 480);
  EXPECT_EQ((std::array<GLint, 4>{0, 0, 0, 480}), viewport());
  EXPECT_EQ(GL_PROJECTION, integer(GL_MATRIX_MODE));
  EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

TEST_F(RenderTest, ZeroSizeGivesAnEmptyViewportWithoutError) {
  reshapeView(0, 0);
  EXPECT_EQ((std::array<GLint, 4>{0, 0, 0, 0}), viewport());
  EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

TEST_F(RenderTest, EachReshapeReplacesTheProjectionInsteadOfStackingOnIt) {
  reshapeView(640, 480);
  reshapeView(500, 500);
  expectMatrixNear(perspective(1.0), currentMatrix(GL_PROJECTION_MATRIX));
}

TEST_F(RenderTest, AFrameSelectsTheModelviewMatrixAndLeavesNoError) {
  initRenderState();
  reshapeView(640, 480);
  ASSERT_EQ(GL_PROJECTION, integer(GL_MATRIX_MODE));
  drawScene();
  EXPECT_EQ(GL_MODELVIEW, integer(GL_MATRIX_MODE));
  // The projection survives the frame untouched.
  expectMatrixNear(perspective(4.0 / 3.0), currentMatrix(GL_PROJECTION_MATRIX));
  EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

class FrameTest : public RenderTest, public ::testing::WithParamInterface<std::pair<int, int>> {};

// The triangle and the square where the projection puts them, in their
// colours, with black just outside every edge. Frames are drawn over and
// over before one is judged, so a translation that is not reset shows too.
TEST_P(FrameTest, ShapesAreWhereTheProjectionPutsThem) {
  auto [width, height] = GetParam();
  initRenderState();
  ASSERT_NO_FATAL_FAILURE(resizeTo(width, height));
  reshapeView(width, height);
  std::vector<std::string> wrong;
  bool right = pumpUntil([&] {
    drawScene();
    wrong = harness::checkSceneOnScreen(screen->display(), window);
    return wrong.empty();
  });
  EXPECT_TRUE(right) << width << "x" << height << ": " << ::testing::PrintToString(wrong);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FrameTest,
                         ::testing::Values(std::pair{640, 480}, std::pair{500, 500},
                                           std::pair{1280, 720}, std::pair{1024, 768},
                                           std::pair{300, 600}, std::pair{1900, 200},
                                           std::pair{160, 120}),
                         [](const ::testing::TestParamInfo<std::pair<int, int>>& info) {
                           return std::to_string(info.param.first) + "x" +
                                  std::to_string(info.param.second);
                         });

}  // namespace
