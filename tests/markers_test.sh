#!/usr/bin/env bash
# scripts/lib.sh's write_between_markers, with which scripts/bench and
# scripts/desktops write what they measured into their guides: for each
# row a document, what the call returns, and the document after it (the
# same as before when refused, with one line on standard error).
#   markers_test.sh SOURCE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/check.sh"

[ $# -eq 1 ] || fail "usage: markers_test.sh SOURCE"
root=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$root/scripts/lib.sh"

begin='<!-- run:begin -->'
end='<!-- run:end -->'
# A row: its name, the document, the status expected, and the document
# expected after the call, which writes "new 1" and "new 2" between the
# "run" markers; '=' for the document unchanged.
rows=(
  "one pair|a
$begin
old
$end
b|0|a
$begin
new 1
new 2
$end
b"
  "an empty pair|$begin
$end|0|$begin
new 1
new 2
$end"
  "another name's pair left alone|<!-- other:begin -->
x
<!-- other:end -->
$begin
$end|0|<!-- other:begin -->
x
<!-- other:end -->
$begin
new 1
new 2
$end"
  "no markers|a
b|1|="
  "begin alone|a
$begin
b|1|="
  "end alone|a
$end
b|1|="
  "end before begin|$end
a
$begin|1|="
  "two pairs|$begin
$end
$begin
$end|1|="
  "a marker inside a line|see $begin here
$end|1|="
)

for row in "${rows[@]}"; do
  IFS='|' read -r -d '' name doc status after <<<"$row" || true
  after=${after%$'\n'}
  [ "$after" = '=' ] && after=$doc
  printf '%s\n' "$doc" >"$work/doc.md"
  got=0
  printf 'new 1\nnew 2\n' | write_between_markers "$work/doc.md" run 2>"$work/err" || got=$?
  [ "$got" = "$status" ] || fail "$name: status $got, not $status ($(cat "$work/err"))"
  [ "$(cat "$work/doc.md")" = "$after" ] ||
    fail "$name: the document became
$(cat "$work/doc.md")
not
$after"
  if [ "$status" = 0 ]; then
    [ ! -s "$work/err" ] || fail "$name: said $(cat "$work/err")"
  else
    if [ "$(wc -l <"$work/err")" -ne 1 ] || ! grep -q 'markers' "$work/err"; then
      fail "$name: said '$(cat "$work/err")', not one line about its markers"
    fi
  fi
done
echo "${#rows[@]} documents"
