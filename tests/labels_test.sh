#!/usr/bin/env bash
# Every test label is a row of tests/labels.json, and every row has tests,
# so that `scripts/test -L LABEL` installs what each needs; every test is
# registered by shapes_test() (tests/registration.cmake) and no other call:
#   labels_test.sh SOURCE
# The registrations are read from the CMake files themselves, the web and
# windows tests' included, which ctest lists only where their builds are
# configured: a test's label is the word after LABEL in its shapes_test
# call. The table is read as scripts/lib.sh reads it (label_table), and
# each package array a row names is declared there.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/check.sh"

[ $# -eq 1 ] || fail "usage: labels_test.sh SOURCE"
source=$1

cd "$source"
mapfile -t files < <(find . -type d \( -name 'build*' -o -name node_modules -o -name .git \) -prune \
  -o \( -name CMakeLists.txt -o -name '*.cmake' \) -type f -print | cut -c3- |
  grep -vx 'tests/registration.cmake' | sort)
[ ${#files[@]} -gt 0 ] || fail "no CMake file under $source"

status=0
# Tests registered by hand, past shapes_test and what it gives each test.
by_hand=$(grep -HnE '^[^#]*\<(add_test|gtest_discover_tests|gtest_add_tests) *\(' "${files[@]}" || true)
if [ -n "$by_hand" ]; then
  echo "tests registered otherwise than by shapes_test:" >&2
  echo "$by_hand" >&2
  status=1
fi

# "FILE:LINE WORD" for each word after LABEL (a shapes_test argument) or
# LABELS (a property set by hand).
# Comments are left out.
found=$(awk '{
    sub(/#.*/, "")
    while (match($0, /(^|[^A-Za-z0-9_-])LABELS?[ ]+[^ )]+/)) {
      word = substr($0, RSTART, RLENGTH)
      sub(/^.*LABELS?[ ]+/, "", word)
      print FILENAME ":" FNR " " word
      $0 = substr($0, RSTART + RLENGTH)
    }
  }' "${files[@]}")
unreadable=$(grep -E ' .*\$' <<<"$found" || true)
[ -z "$unreadable" ] || fail "labels not given as words (write them out): $unreadable"
labels=$(cut -d' ' -f2 <<<"$found" | sort -u)
[ -n "$labels" ] || fail "no test label found in the CMake files under $source"

# "LABEL", and "LABEL ARRAY" for each array a row names that scripts/lib.sh
# does not declare.
table=$(
  root=$PWD
  . scripts/lib.sh
  rows=$(label_table) || exit 1
  while read -r label door arrays; do
    echo "$label"
    for array in $arrays; do
      declare -p "$array" >/dev/null 2>&1 || echo "$label $array"
    done
  done <<<"$rows" | sort
) || fail "scripts/lib.sh cannot read the table of labels"
rows=$(grep -v ' ' <<<"$table" || true)

missing=$(comm -23 <(echo "$labels") <(echo "$rows"))
stray=$(comm -13 <(echo "$labels") <(echo "$rows"))
for label in $missing; do
  echo "label $label ($(grep " $label\$" <<<"$found" | cut -d' ' -f1 | paste -sd' ')) is not" \
    "a row of tests/labels.json" >&2
  status=1
done
for label in $stray; do
  echo "tests/labels.json has a row for $label, which no test has" >&2
  status=1
done
while read -r label array; do
  echo "the row of $label names $array, which scripts/lib.sh does not declare" >&2
  status=1
done < <(grep ' ' <<<"$table" || true)
[ $status -eq 0 ] || fail "the registrations and the table of labels differ"
echo "$(grep -c . <<<"$found") labels given in the CMake files; each a row, each row with tests:" \
  "$(echo "$labels" | paste -sd' ')"
# A copy of the tree with one fault is checked alone.
[ -z "${LABELS_TEST_FAULT:-}" ] || exit 0

# The check fails on each fault, saying what it is: a table of faults, each
# made in a copy of the CMake files, the table and scripts/lib.sh. A row:
# the fault, the shell command that makes it in the copy, and the message.
faults=(
  "a label with no row|sed -i '/\"servers\"/d' tests/labels.json|label servers (tests/CMakeLists.txt:"
  "a row with no test|sed -i 's/\"stress\": {/\"idle\": { \"door\": \"shipped\", \"packages\": [] },\n    \"stress\": {/' tests/labels.json|has a row for idle, which no test has"
  "an array not declared|sed -i 's/\"SERVERS_PACKAGES\"/\"SERVER_PACKAGES\"/' tests/labels.json|the row of servers names SERVER_PACKAGES, which scripts/lib.sh does not declare"
  "a test registered by hand|echo 'add_test(NAME Stray COMMAND true)' >>tests/shipped/CMakeLists.txt|tests/shipped/CMakeLists.txt:"
  "a label not given as a word|sed -i 's/LABEL servers/LABEL \${servers}/' tests/CMakeLists.txt|labels not given as words"
  "a table CMake cannot read|sed -i 's/\"door\": \"program\"/\"door\": \"elsewhere\"/' tests/labels.json|cannot read the table of labels"
)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for row in "${faults[@]}"; do
  IFS='|' read -r fault make expected <<<"$row"
  copy="$work/copy"
  rm -rf "$copy"
  mkdir -p "$copy"
  printf '%s\n' "${files[@]}" tests/labels.json tests/registration.cmake scripts/lib.sh |
    tar -cf - -T - | tar -C "$copy" -xf -
  (cd "$copy" && eval "$make") || fail "$fault: the fault cannot be made"
  if said=$(LABELS_TEST_FAULT=1 bash "$here/labels_test.sh" "$copy" 2>&1); then
    fail "$fault: the check passes"
  fi
  grep -Fq -- "$expected" <<<"$said" || fail "$fault: the check says '$said', not '$expected'"
done
echo "${#faults[@]} faults, each failing the check with its message"
