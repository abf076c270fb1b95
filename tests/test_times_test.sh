#!/usr/bin/env bash
# scripts/test-times reads a run's JUnit report as ctest counts it: a
# project of one test of each kind, run by ctest, and the table it prints.
# Each label's counts are exact; its sum of seconds times processors is at
# least what the test's sleep and processors make it.
#   test_times_test.sh SOURCE CMAKE CTEST
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/check.sh"

[ $# -eq 3 ] || fail "usage: test_times_test.sh SOURCE CMAKE CTEST"
source=$1 cmake=$2 ctest=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name|label|command|properties, words apart by commas: a pass, a skip by code and by
# expression, a failure, a timeout, a program that is not there (a failure
# that ctest reports as "Not Run"), a disabled test, and a pass that claims
# three processors.
cat >"$work/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.21)
project(times NONE)
enable_testing()
foreach(row
    "passes|a|true|"
    "skips by its status|a|sh,-c,exit 77|SKIP_RETURN_CODE,77"
    "skips by what it says|b|sh,-c,echo cannot here|SKIP_REGULAR_EXPRESSION,cannot here"
    "fails|b|false|"
    "runs out of time|b|sleep,10|TIMEOUT,1"
    "is not there|c|/nonexistent/program|"
    "is disabled|c|true|DISABLED,TRUE"
    "takes three processors|d|sleep,0.3|PROCESSORS,3")
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 name)
  list(GET row 1 label)
  list(GET row 2 command)
  list(GET row 3 properties)
  string(REPLACE "," ";" command "${command}")
  string(REPLACE "," ";" properties "${properties}")
  add_test(NAME ${name} COMMAND ${command})
  set_tests_properties(${name} PROPERTIES LABELS ${label} ${properties})
endforeach()
CMAKE
"$cmake" -S "$work" -B "$work/build" >/dev/null || fail "the fixture project does not configure"
(cd "$work/build" && "$ctest" --output-junit junit.xml >/dev/null 2>&1) || true
[ -f "$work/build/junit.xml" ] || fail "ctest wrote no JUnit report"
table=$(PATH="$(dirname "$ctest"):$PATH" "$source/scripts/test-times" "$work/build") ||
  fail "scripts/test-times failed on the fixture's report"
echo "$table"

# label passed skipped disabled failed, as ctest counted the run.
expected='a 1 1 0 0
b 0 1 0 2
c 0 0 1 1
d 1 0 0 0'
counts=$(awk 'NR > 1 { print $1, $3, $4, $5, $6 }' <<<"$table" | sort)
[ "$counts" = "$expected" ] || fail "the counts are
$counts
not
$expected"
seconds=$(awk '$1 == "d" { print $2 }' <<<"$table")
awk -v s="$seconds" 'BEGIN { exit !(s >= 0.9) }' ||
  fail "three processors for 0.3 s gave $seconds sec*proc, not at least 0.9"
