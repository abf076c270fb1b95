# ctest's verdict on a run, taken from its exit status and its JUnit
# report (--output-junit), never from its text. Sourced after check.sh.

# Judges the ctest run $4 (a name, for messages) that ended with status
# $1 and wrote the JUnit report $2: the status 0, at least one test, each
# test run and passed (skipped, not run or disabled is no pass), and a
# test of each label of $3 ("a|b") among them. The report is read with
# xmllint (tool). Prints the counts; fails on a fault, naming the tests
# that did not pass, with the end of what each printed.
ctest_verdict() {
  local status=$1 report=$2 labels=$3 what=$4 xmllint
  xmllint=$(tool xmllint) || exit 1
  [ -s "$report" ] || fail "$what: ctest ended with status $status and wrote no report $report"
  query() { "$xmllint" --xpath "$1" "$report"; }
  local total passed
  if ! total=$(query 'count(/testsuite/testcase)') ||
    ! passed=$(query 'count(/testsuite/testcase[@status="run"])'); then
    fail "$what: xmllint cannot read ctest's report $report"
  fi
  echo "$what: $passed of $total tests passed, ctest's status $status"
  if [ "$status" -ne 0 ] || [ "$total" -eq 0 ] || [ "$passed" -ne "$total" ]; then
    local names=() i case
    for ((i = 1; i <= total - passed && i <= 20; i++)); do
      case="/testsuite/testcase[@status!=\"run\"][$i]"
      names+=("$(query "string($case/@name)") ($(query "string($case/@status)"))")
      echo "--- ${names[-1]}:" >&2
      query "string($case/system-out)" | tail -n 12 >&2
    done
    [ "$total" -gt 0 ] || fail "$what: ctest ran no test"
    fail "$what: not every test ran and passed${names[0]:+: ${names[*]}}"
  fi
  # The report names each test's labels from CMake 3.29 on; before, the
  # run's own -L chose its tests, which tells one label's alone.
  if [ "$(query 'count(//property[@name="cmake_labels"])')" -eq 0 ]; then
    [[ $labels != *"|"* ]] ||
      fail "$what: ctest's report names no labels, so which of '$labels' ran cannot be told"
    echo "$what: ctest's report names no labels; its $passed tests are those -L '$labels' chose"
    return 0
  fi
  local label count
  for label in ${labels//|/ }; do
    count=$(query "count(/testsuite/testcase[properties/property[@name=\"cmake_labels\" and
      contains(concat(';', @value, ';'), ';$label;')]])")
    [ "$count" -gt 0 ] || fail "$what: no test of the label $label ran"
    echo "$what: $count tests of the label $label"
  done
}
