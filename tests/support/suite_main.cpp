// The main of a GoogleTest program that ctest runs once for several cases
// (the booted ones, which share one boot): GoogleTest's own status, or
// ctest's skip (SKIP_RETURN_CODE, tests/results.cmake) when every case it
// ran skipped and none failed. The "[  SKIPPED ]" expression of a test of
// one case would make the whole run a skip when one case skipped, though
// another failed: ctest's skip wins over its failure.
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  const auto* unit = ::testing::UnitTest::GetInstance();
  const bool everyCaseSkipped =
      unit->test_to_run_count() > 0 && unit->skipped_test_count() == unit->test_to_run_count();
  return status == 0 && everyCaseSkipped ? SHAPES_SKIP_RETURN_CODE : status;
}
