#!/usr/bin/env bash
# scripts/test-times reads a run's JUnit report as ctest counts it: a
# project of one test of each kind, run by ctest, and the table it prints.
# Each label's counts are exact; its sum of seconds times processors is at
# least what the test's sleep and processors make it. A report that is not
# one of ctest's runs of the build, a table of them, stops it in one line
# that says why. It leaves nothing beside itself (Python's __pycache__),
# run from a copy of scripts/ with no PYTHONDONTWRITEBYTECODE. python3 is
# the table's (tool).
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
python3=$(tool python3) || exit 1
mkdir "$work/scripts"
cp "$source/scripts/test-times" "$source/scripts/ctest_report.py" "$work/scripts"
# Runs scripts/test-times on the fixture's build, with its ctest.
test_times() {
  PATH="$(dirname "$ctest"):$PATH" env -u PYTHONDONTWRITEBYTECODE \
    "$python3" "$work/scripts/test-times" "$work/build"
}
table=$(test_times) || fail "scripts/test-times failed on the fixture's report"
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

# Each row: a report in the fixture's build, made from the run's (sed) or
# written whole, and the words of the one line that refuses it.
cp "$work/build/junit.xml" "$work/run.xml"
(cd "$work/build" && "$ctest" -R '^nothing$' --output-junit "$work/none.xml" >/dev/null 2>&1) ||
  fail "ctest selecting no test ended with a failure"
rows=(
  "no report|rm|cannot be read"
  "not XML|No tests were found!!!|is not XML"
  "a report cut short|<testsuite tests=\"1\"|is not XML"
  "another root|<testsuites><testsuite/></testsuites>|its root is <testsuites>"
  "no test ran|none.xml|no test ran"
  "a status ctest does not write|s/status=\"run\"/status=\"passed\"/|passes has the status \"passed\""
  "a test with no name|s/name=\"fails\"//|test 4 has no name"
  "a time that is no number|s/time=\"[^\"]*\"/time=\"soon\"/|has no time in seconds, but \"soon\""
  "a test that is not the build's|s/name=\"fails\"/name=\"gone\"/|gone is not among the build's tests"
)
failures=0
for row in "${rows[@]}"; do
  IFS='|' read -r name report expected <<<"$row"
  case $report in
    rm) rm -f "$work/build/junit.xml" ;;
    *.xml) cp "$work/$report" "$work/build/junit.xml" ;;
    s/*) sed "$report" "$work/run.xml" >"$work/build/junit.xml" ;;
    *) echo "$report" >"$work/build/junit.xml" ;;
  esac
  result=0
  said=$(test_times 2>&1) || result=$?
  [ "$result" -eq 1 ] && [ "$(wc -l <<<"$said")" -eq 1 ] && [[ $said == *"$expected"* ]] &&
    continue
  echo "FAIL: $name: status $result, not one line saying \"$expected\": $said" >&2
  failures=$((failures + 1))
done
[ "$failures" -eq 0 ] || fail "$failures of ${#rows[@]} reports not refused as they should be"
echo "${#rows[@]} reports refused as they should be"
left=$(shopt -s dotglob && cd "$work/scripts" && echo *)
[ "$left" = "ctest_report.py test-times" ] ||
  fail "scripts/test-times left something beside itself: $left"
