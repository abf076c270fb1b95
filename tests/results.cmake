# What each of the tests' runners says when it ran nothing, as the ctest
# properties its tests carry, so that a test whose every case skipped is
# "Not Run (Skipped)" in ctest's summary and one that ran no case fails. The
# registrations set them (tests/CMakeLists.txt, web/test/CMakeLists.txt);
# Tests.EachSaysWhatRan (results_test.cmake) holds every test against them.
#
#   SHAPES_RESULT_RUNNERS      the runners: node, gtest, gtest-suite, shell
#   SHAPES_RESULT_<RUNNER>     the properties, names and values, that each
#                              test of RUNNER carries
#   SHAPES_RESULT_<RUNNER>_NOT the properties that no test of RUNNER carries
#   SHAPES_SKIP_RETURN_CODE    the status of a shell test that cannot run
#                              (skip in tests/check.sh)
#   SHAPES_RESULT_ONE_CASE     the programs a test may run that are one case
#                              in themselves, with nothing to skip
# No include guard: the values are the including folder's.

set(SHAPES_RESULT_RUNNERS node gtest gtest-suite shell)

# node --test with its TAP reporter ends with its counts, one a line. Every
# case skipped is a pass count of 0 with no failure; a file that ran no case
# of its own is reported as one case named by the file's path.
set(SHAPES_RESULT_node
  SKIP_REGULAR_EXPRESSION "\n# pass 0\n# fail 0\n# cancelled 0\n# skipped [1-9]"
  FAIL_REGULAR_EXPRESSION "\n# Subtest: /")
# GoogleTest prints "[  SKIPPED ]" for a case that skipped (CMake's
# gtest_discover_tests sets that expression itself), and a filter that
# matches no case runs none and exits 0.
set(SHAPES_RESULT_gtest
  SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]"
  FAIL_REGULAR_EXPRESSION " 0 tests from 0 test suites ran")
set(SHAPES_SKIP_RETURN_CODE 77)
# A GoogleTest program run once for several cases (a filter with a
# wildcard): its main (tests/support/suite_main.cpp) ends with the skip's
# status when every case skipped and none failed. It has no "[  SKIPPED ]"
# expression, which would make a run with one case skipped and another
# failed a skip.
set(SHAPES_RESULT_gtest-suite
  SKIP_RETURN_CODE ${SHAPES_SKIP_RETURN_CODE}
  FAIL_REGULAR_EXPRESSION " 0 tests from 0 test suites ran")
set(SHAPES_RESULT_gtest-suite_NOT SKIP_REGULAR_EXPRESSION)
set(SHAPES_RESULT_shell SKIP_RETURN_CODE ${SHAPES_SKIP_RETURN_CODE})
# The programs whose one run is the test's one case: a CMake script, and
# the set-ups of fixtures (a Wine prefix, a booted guest's image).
set(SHAPES_RESULT_ONE_CASE cmake wine-prefix image)
