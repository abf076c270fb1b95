#!/usr/bin/env bash
# Every test label has a row in scripts/lib.sh's LABEL_PACKAGES, and every
# row a label, so that `scripts/test -L LABEL` installs what each needs:
#   labels_test.sh SOURCE
# The labels are read from the CMake files themselves, the web and windows
# tests' included, which ctest lists only where their builds are
# configured: a label is given as a word after LABELS, as add_shapes_test's
# and discover_shapes_tests' second argument, or as add_package_test's
# first, in lower case. Each array a row names is declared.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/check.sh"

[ $# -eq 1 ] || fail "usage: labels_test.sh SOURCE"
source=$1

cd "$source"
mapfile -t files < <(find . -type d \( -name 'build*' -o -name node_modules -o -name .git \) -prune \
  -o \( -name CMakeLists.txt -o -name '*.cmake' \) -type f -print | cut -c3- | sort)
[ ${#files[@]} -gt 0 ] || fail "no CMake file under $source"

# "FILE:LINE WORD" for each word after LABELS, and for each
# add_shapes_test call's label.
found=$({
  grep -HnoE 'LABELS +[^ )]+' "${files[@]}" | sed -E 's/:LABELS +/ /'
  grep -HnoE '^ *(add_shapes_test|discover_shapes_tests)\( *[A-Za-z0-9_-]+ +[^ )]+' "${files[@]}" |
    sed -E 's/: *(add_shapes_test|discover_shapes_tests)\( *[A-Za-z0-9_-]+ +/ /'
  # add_package_test's group, whose label is the group in lower case.
  grep -HnoE '^ *add_package_test\( *[A-Za-z0-9_-]+' "${files[@]}" |
    sed -E 's/: *add_package_test\( *([A-Za-z0-9_-]+)/ \L\1/'
} || true)
# add_shapes_test's own LABELS ${label} is read from its calls; a label
# given otherwise than as a word cannot be read here.
unreadable=$(grep -v ' \${label}$' <<<"$found" | grep -E ' .*\$' || true)
[ -z "$unreadable" ] || fail "labels not given as words (write them out): $unreadable"
labels=$(grep -v ' \${label}$' <<<"$found" | cut -d' ' -f2 | sort -u)
[ -n "$labels" ] || fail "no test label found in the CMake files under $source"

# "LABEL", and "LABEL ARRAY" for each array a row names that is not
# declared.
table=$(
  root=$PWD
  . scripts/lib.sh
  for label in "${!LABEL_PACKAGES[@]}"; do
    echo "$label"
    for array in ${LABEL_PACKAGES[$label]}; do
      declare -p "$array" >/dev/null 2>&1 || echo "$label $array"
    done
  done | sort
)
rows=$(grep -v ' ' <<<"$table" || true)

status=0
missing=$(comm -23 <(echo "$labels") <(echo "$rows"))
stray=$(comm -13 <(echo "$labels") <(echo "$rows"))
for label in $missing; do
  echo "label $label ($(grep " $label\$" <<<"$found" | cut -d' ' -f1 | paste -sd' ')) has no row" \
    "in scripts/lib.sh's LABEL_PACKAGES" >&2
  status=1
done
for label in $stray; do
  echo "scripts/lib.sh's LABEL_PACKAGES has a row for $label, which no test has" >&2
  status=1
done
while read -r label array; do
  echo "the row of $label names $array, which scripts/lib.sh does not declare" >&2
  status=1
done < <(grep ' ' <<<"$table" || true)
[ $status -eq 0 ] || fail "the labels and LABEL_PACKAGES' rows differ"
echo "labels, each with its row: $(echo "$labels" | paste -sd' ')"
