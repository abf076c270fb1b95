#!/usr/bin/env bash
# ctest_verdict (tests/ctest_verdict.sh) against a table of ctest runs:
# reports that this machine's ctest writes for a small project of its
# own (tests that pass, fail, skip, or none at all; a report missing or
# cut short; a status that is not 0), reports as CMake 3.29 and later
# write them, with each test's labels, and files that are no report of
# ctest's (not XML, another root, a status ctest does not write). Each row
# ends in a pass, or a failure whose message names the fault.
#   ctest_verdict_test.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/check.sh"
. "$here/ctest_verdict.sh"

work=$(mktemp -d /tmp/shapes-ctest-verdict.XXXXXX)
trap 'rm -rf "$work"' EXIT
cat >"$work/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(verdict NONE)
enable_testing()
add_test(NAME passes COMMAND sh -c "echo fine")
add_test(NAME passes.too COMMAND sh -c "echo fine")
add_test(NAME fails COMMAND sh -c "echo 'the fault of fails'; exit 1")
add_test(NAME fails.then.says.more COMMAND sh -c "echo 'the fault, said early'; seq 40; exit 1")
add_test(NAME skips COMMAND sh -c "echo 'nothing to do'; exit 77")
set_tests_properties(skips PROPERTIES SKIP_RETURN_CODE 77)
set_tests_properties(passes passes.too fails fails.then.says.more skips PROPERTIES LABELS unit)
CMAKE
cmake -S "$work" -B "$work/build" >/dev/null
# Runs ctest in the project with "$@", its report in $work/$1.xml; prints its status.
run_ctest() {
  local name=$1 status=0
  shift
  (cd "$work/build" && ctest --output-junit "$work/$name.xml" "$@" >/dev/null 2>&1) || status=$?
  echo "$status"
}

# A report as CMake 3.29 and later write it, in $work/$1.xml: one test
# passed for each label list of "$@" (";" between a test's labels).
labelled_report() {
  local name=$1 labels
  shift
  {
    echo "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    echo "<testsuite name=\"verdict\" tests=\"$#\" failures=\"0\" disabled=\"0\" skipped=\"0\">"
    for labels in "$@"; do
      echo "<testcase name=\"t-$labels\" classname=\"t\" time=\"0.1\" status=\"run\">"
      echo "<properties><property name=\"cmake_labels\" value=\"$labels\"/></properties>"
      echo "<system-out>fine</system-out></testcase>"
    done
    echo "</testsuite>"
  } >"$work/$name.xml"
}

passing=$(run_ctest passing -R '^passes')
failing=$(run_ctest failing -R '^(passes|fails)$')
said_early=$(run_ctest said-early -R '^fails.then.says.more$')
skipping=$(run_ctest skipping -R '^(passes|skips)$')
none=$(run_ctest none -R '^nothing$')
labelled_report both-labels "unit" "e2e;slow"
labelled_report one-label "unit" "unit;slow"
labelled_report no-labels-marked unit
sed -i 's/<properties>.*<\/properties>//' "$work/no-labels-marked.xml"
echo '<testsuite tests="1"' >"$work/broken.xml"
labelled_report two-unlabelled unit unit
sed -i 's/<properties>.*<\/properties>//' "$work/two-unlabelled.xml"
echo 'No tests were found!!!' >"$work/text.xml"
echo '<testsuites><testsuite name="verdict" tests="0"/></testsuites>' >"$work/suites.xml"
labelled_report unknown-status unit
sed -i 's/status="run"/status="passed"/' "$work/unknown-status.xml"
# shellcheck disable=SC2046
labelled_report many-failed $(printf 'unit %.0s' {1..21})
sed -i 's/status="run"/status="fail"/' "$work/many-failed.xml"

# Each row: its name; ctest's status, the report and the labels (a space
# between two); then "pass", or the words the failure must hold.
rows=(
  "every test passed|$passing|passing|unit|pass"
  "a test failed, named with its output|$failing|failing|unit|fails (fail)"
  "a failed test's own output|$failing|failing|unit|the fault of fails"
  "a failed test's message 40 lines before its output's end|$said_early|said-early|unit|the fault, said early"
  "a skipped test is no pass, though ctest's status is 0|$skipping|skipping|unit|skips (notrun)"
  "no test ran|$none|none|unit|ctest ran no test"
  "no report|8|missing|unit|wrote no report"
  "a report cut short|0|broken|unit|is not XML"
  "a report that is not XML|0|text|unit|is not XML"
  "a report whose root is not one test suite|0|suites|unit|its root is <testsuites>"
  "a status that ctest does not write|0|unknown-status|unit|t-unit has the status \"passed\""
  "a status that is not 0 with every test passed|8|passing|unit|not every test ran and passed"
  "21 tests failed: 20 named, the last counted|8|many-failed|unit|t-unit (fail) and 1 more"
  "each label has a test|0|both-labels|unit e2e|pass"
  "a label without a test|0|one-label|unit e2e|no test of the label e2e ran"
  "a label is not a part of another's name|0|one-label|uni|no test of the label uni ran"
  "no labels in the report, one label asked|0|no-labels-marked|unit|pass"
  "no labels in the report, two asked|0|two-unlabelled|unit e2e|cannot be told"
)
failures=0
for row in "${rows[@]}"; do
  IFS='|' read -r name status report labels expected <<<"$row"
  labels=${labels// /|}
  result=0
  said=$( (ctest_verdict "$status" "$work/$report.xml" "$labels" "$name") 2>&1) || result=$?
  if [ "$expected" = pass ]; then
    [ "$result" -eq 0 ] && continue
    echo "FAIL: $name: the verdict failed: $said" >&2
  else
    [ "$result" -ne 0 ] && [[ $said == *"$expected"* ]] && continue
    echo "FAIL: $name: status $result, not a failure saying \"$expected\": $said" >&2
  fi
  failures=$((failures + 1))
done
[ "$failures" -eq 0 ] || fail "$failures of ${#rows[@]} rows judged wrongly"
echo "${#rows[@]} rows judged as they should be"
