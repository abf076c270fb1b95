#!/usr/bin/env bash
# A GoogleTest program that ctest runs once for several cases (the runner
# gtest-suite of tests/results.cmake, the booted suites) ends as its cases
# did: a project of one such program of two cases, each told to pass, skip
# or fail, registered with the runner's properties as the booted tests
# are, and ctest's verdict on each row, read from its JUnit report. A skip
# and a failure make a failure, which the one-case rule ("[  SKIPPED ]")
# makes a skip; a filter that matches no case fails.
#   suite_main_test.sh SOURCE CMAKE CTEST
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/check.sh"

[ $# -eq 3 ] || fail "usage: suite_main_test.sh SOURCE CMAKE CTEST"
source=$1 cmake=$2 ctest=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/cases.cpp" <<'CPP'
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// Does what the variable `name` says: pass, skip or fail.
void as(const char* name) {
  const std::string what = std::getenv(name);
  if (what == "skip") GTEST_SKIP() << "told to skip";
  if (what == "fail") FAIL() << "told to fail";
}
TEST(Suite, First) { as("FIRST"); }
TEST(Suite, Second) { as("SECOND"); }
CPP
# name|first|second|filter, and the verdict ctest gives each.
cat >"$work/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.21)
project(suite CXX)
enable_testing()
find_package(GTest REQUIRED)
include($source/tests/results.cmake)
add_executable(cases cases.cpp $source/tests/support/suite_main.cpp)
target_link_libraries(cases PRIVATE GTest::gtest)
target_compile_definitions(cases PRIVATE SHAPES_SKIP_RETURN_CODE=\${SHAPES_SKIP_RETURN_CODE})
foreach(row "both pass|pass|pass|Suite.*" "both skip|skip|skip|Suite.*"
            "a skip and a failure|skip|fail|Suite.*" "a pass and a skip|pass|skip|Suite.*"
            "both fail|fail|fail|Suite.*" "no case|pass|pass|Other.*")
  string(REPLACE "|" ";" row "\${row}")
  list(GET row 0 name)
  list(GET row 1 first)
  list(GET row 2 second)
  list(GET row 3 filter)
  add_test(NAME \${name} COMMAND cases --gtest_filter=\${filter})
  set_tests_properties(\${name} PROPERTIES ENVIRONMENT "FIRST=\${first};SECOND=\${second}"
                       \${SHAPES_RESULT_gtest-suite})
endforeach()
CMAKE
"$cmake" -S "$work" -B "$work/build" >/dev/null || fail "the fixture project does not configure"
"$cmake" --build "$work/build" >/dev/null || fail "the fixture program does not build"
(cd "$work/build" && "$ctest" --output-junit junit.xml >/dev/null 2>&1) || true
python3=$(tool python3) || exit 1
verdicts=$(PYTHONDONTWRITEBYTECODE=1 "$python3" -c '
import sys
sys.path.insert(0, sys.argv[1])
import ctest_report
for case in ctest_report.read(sys.argv[2]):
    print(f"{case.name}: {case.verdict}")
' "$source/scripts" "$work/build/junit.xml") || fail "the fixture's report cannot be read"
expected='a pass and a skip: passed
a skip and a failure: failed
both fail: failed
both pass: passed
both skip: skipped
no case: failed'
got=$(sort <<<"$verdicts")
[ "$got" = "$expected" ] || fail "ctest's verdicts are
$got
not
$expected"
echo "$got"
