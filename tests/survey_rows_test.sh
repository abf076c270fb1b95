#!/usr/bin/env bash
# The surveys' rows that scripts/desktops writes into docs/desktops.md
# (survey_rows in scripts/lib.sh): taken from a survey that ended with
# status 0 and left one row, and from no other, each such named:
#   survey_rows_test.sh SOURCE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/check.sh"

[ $# -eq 1 ] || fail "usage: survey_rows_test.sh SOURCE"
root=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/shapes-survey-rows.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Each case, its fields apart by ";": its name, the survey's status ("-"
# for no status file), what it wrote (its row file, "\n" between lines;
# "-" for no file) and whether its row is taken.
row='| openbox | full 1024x768+0+0 | 500x500 at (25, 25) |'
cases=(
  "a survey that passed;0;$row;taken"
  "one that said its row and failed;1;$row;failed"
  "one killed;137;$row;failed"
  "one whose status is missing;-;$row;failed"
  "one that passed with no row;0;;failed"
  "one that passed with no row file;0;-;failed"
  "one that passed with two rows;0;$row\n$row;failed"
  "one that passed with a line before its row;0;starting\n$row;taken"
)
for i in "${!cases[@]}"; do
  IFS=';' read -r name status rows taken <<<"${cases[$i]}"
  dir=$work/$i
  mkdir "$dir"
  [ "$status" = - ] || echo "$status" >"$dir/s.status"
  [ "$rows" = - ] || printf '%b\n' "$rows" >"$dir/s.row"
  echo "what $name said" >"$dir/s.err"
  status=0
  out=$(cd "$work" && bash -c 'root=$1; . "$1/scripts/lib.sh"; survey_rows "$2" s=desktop' \
    bash "$root" "$dir" 2>"$dir/said") || status=$?
  said=$(cat "$dir/said")
  if [ "$taken" = taken ]; then
    [ $status -eq 0 ] && [ "$out" = "$row" ] ||
      fail "$name: status $status, rows '$out', not its row; it said '$said'"
    [ "$said" = "what $name said" ] || fail "$name: said '$said', not what the survey said"
  else
    [ $status -ne 0 ] && [ -z "$out" ] || fail "$name: its row was taken ('$out', status $status)"
    grep -qF "survey of desktop failed" <<<"$said" && grep -qF "what $name said" <<<"$said" ||
      fail "$name: its failure said '$said', not the desktop and what the survey said"
  fi
  echo "$name: $taken"
done

# Several at once: one failure fails the whole, naming it alone, in order.
dir=$work/several
mkdir "$dir"
for id in a b c; do
  echo "| $id |" >"$dir/$id.row"
  : >"$dir/$id.err"
  echo 0 >"$dir/$id.status"
done
out=$(bash -c 'root=$1; . "$1/scripts/lib.sh"; survey_rows "$2" a=first b=second c=third' \
  bash "$root" "$dir" 2>/dev/null) || fail "three passing surveys failed"
[ "$out" = $'| a |\n| b |\n| c |' ] || fail "three surveys' rows out of order: $out"
echo 1 >"$dir/b.status"
said=$(bash -c 'root=$1; . "$1/scripts/lib.sh"; survey_rows "$2" a=first b=second c=third' \
  bash "$root" "$dir" 2>&1 >/dev/null) && fail "a failed survey among three was passed over"
grep -qxF "1 of 3 surveys failed (second)" <<<"$said" || fail "the three surveys said '$said'"
echo "three surveys: taken in order; one failed fails them, named"
