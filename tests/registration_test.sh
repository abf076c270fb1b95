#!/usr/bin/env bash
# shapes_test() (tests/registration.cmake) registers what the table of
# labels allows and stops the configure on anything else, in one line that
# names it, as shapes_build_values() does what is not its pairs; a test's
# tools become its environment:
#   registration_test.sh SOURCE
# Each case configures a project of its own (no compiler) whose tests/ and
# tests/shipped/ folders register one test, with SOURCE's registration,
# table of labels and tool table.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/check.sh"

[ $# -eq 1 ] || fail "usage: registration_test.sh SOURCE"
source=$(cd "$1" && pwd)

# A row: the case, the folder that registers the test, the call, and what
# the configure says: its error, or "ok" where it succeeds, then the
# environment entry the test must have, if any.
cases=(
  "a command test of the program's door|tests|shapes_test(NAME A LABEL unit COMMAND true)|ok"
  "a shipped job in its folder|tests/shipped|shapes_test(NAME A LABEL package COMMAND true)|ok"
  "a tool the test names|tests|shapes_test(NAME A LABEL unit COMMAND true TOOLS git)|ok|SHAPES_TOOL_git="
  "a label that is not a row|tests|shapes_test(NAME A LABEL uni COMMAND true)|its label \"uni\" is not a row of tests/labels.json"
  "a shipped job among the program's tests|tests|shapes_test(NAME A LABEL package COMMAND true)|registered in tests/, which is not a folder of its door, shipped"
  "a program's test among the shipped jobs|tests/shipped|shapes_test(NAME A LABEL unit COMMAND true)|registered in tests/shipped/, which is not a folder of its door, program"
  "a test with no command|tests|shapes_test(NAME A LABEL unit)|either NAME with COMMAND"
  "a name and a program|tests|shapes_test(NAME A PROGRAM b LABEL unit COMMAND true)|either NAME with COMMAND"
  "a misspelt keyword|tests|shapes_test(NAME A LABELS unit COMMAND true)|unknown arguments LABELS;unit"
  "a name left without its path|tests|shapes_build_values(t PATHS A /a /b)|PATHS A;/a;/b is not a list of NAME VALUE pairs"
  "a value whose name is a path|tests|shapes_build_values(t PATHS /a A)|\"/a\" is not the name of a value"
  "a count that is not a number|tests|shapes_build_values(t COUNTS N two)|N's count \"two\" is not a whole number"
)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for row in "${cases[@]}"; do
  IFS='|' read -r name folder call expected entry <<<"$row"
  project="$work/project"
  rm -rf "$project" "$work/build"
  mkdir -p "$project/tests/shipped" "$project/cmake"
  cp "$source/tests/registration.cmake" "$source/tests/labels.json" "$project/tests/"
  cp "$source/cmake/tools.cmake" "$source/cmake/tools.json" "$project/cmake/"
  printf '%s\n' "cmake_minimum_required(VERSION 3.21)" "project(registration NONE)" \
    "enable_testing()" "add_subdirectory(tests)" >"$project/CMakeLists.txt"
  printf '%s\n' "include(registration.cmake)" "add_subdirectory(shipped)" >"$project/tests/CMakeLists.txt"
  touch "$project/tests/shipped/CMakeLists.txt"
  echo "$call" >>"$project/$folder/CMakeLists.txt"
  if said=$(cmake -S "$project" -B "$work/build" 2>&1); then
    [ "$expected" = ok ] || fail "$name: the configure succeeds, not '$expected'"
    listing=$(cd "$work/build" && ctest --show-only=json-v1)
    grep -q '"name" : "A"' <<<"$listing" || fail "$name: no test A registered"
    [ -z "$entry" ] || grep -Fq "\"$entry" <<<"$listing" ||
      fail "$name: test A's environment has no $entry"
  else
    [ "$expected" != ok ] || fail "$name: the configure fails: $said"
    # CMake wraps its message's lines; the words are compared.
    words=$(tr -s ' \n' ' ' <<<"$said")
    grep -Fq -- "$expected" <<<"$words" || fail "$name: the configure says '$said', not '$expected'"
  fi
done
echo "${#cases[@]} registrations, each taken or refused as its row says"
