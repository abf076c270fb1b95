# ctest's verdict on a run, taken from its exit status and its JUnit
# report (--output-junit), never from its text. Sourced after check.sh.
ctest_verdict_reader="$(cd "${BASH_SOURCE[0]%/*}/.." && pwd)/scripts/ctest_report.py"

# Judges the ctest run $4 (a name, for messages) that ended with status
# $1 and wrote the JUnit report $2: the status 0, at least one test, each
# test run and passed (skipped, not run or disabled is no pass), and a
# test of each label of $3 ("a|b") among them. The report is read by
# scripts/ctest_report.py, with python3 (tool). Prints the counts; fails
# on a fault, naming the tests that did not pass, with the end of what
# each printed.
ctest_verdict() {
  local python3
  python3=$(tool python3) || exit 1
  "$python3" "$ctest_verdict_reader" "$@" || exit 1
}
