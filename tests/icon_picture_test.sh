#!/usr/bin/env bash
# The icon's picture, its data taken exactly or refused (icon/picture.cmake):
# the real data and good data at the edges are taken, the good written as
# its SVG, and each row of a table of bad data stops the reader with the
# polygon and the reason.
#   icon_picture_test.sh SOURCE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/check.sh"

[ $# -eq 1 ] || fail "usage: icon_picture_test.sh SOURCE"
reader=$1/icon/picture.cmake
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

read_picture() {
  cmake -DPICTURE="$1" -DSVG="$work/picture.svg" -P "$reader" 2>&1
}

# The real data is taken (the picture itself is the package rows' and the
# window's icon checks' to judge).
out=$(read_picture "$1/icon/shapes-demo.cmake") || fail "the real picture is refused: $out"

# Good data at the edges, a triangle on the view box's corners and a
# polygon of 8 corners with fractions, is taken as it is written, and
# written as an SVG of its polygons in the SVG namespace.
cat >"$work/picture.cmake" <<'DATA'
set(SHAPES_ICON_VIEW_BOX 16)
set(SHAPES_ICON_POLYGONS "#ff0000 0,0 16,0 0,16"
    "#8080FF 1,1 2.5,1 4,2 4,3.25 3,4 2,4 1,3 0.5,2")
DATA
out=$(read_picture "$work/picture.cmake") || fail "good data is refused: $out"
expected="view box 16
#ff0000 0,0 16,0 0,16
#8080FF 1,1 2.5,1 4,2 4,3.25 3,4 2,4 1,3 0.5,2"
[ "$out" = "$expected" ] || fail "good data reads as '$out'"
expected='<?xml version="1.0" encoding="UTF-8"?>
<!-- The program'"'"'s icon, written from icon/shapes-demo.cmake. -->
<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">
  <polygon fill="#ff0000" points="0,0 16,0 0,16"/>
  <polygon fill="#8080FF" points="1,1 2.5,1 4,2 4,3.25 3,4 2,4 1,3 0.5,2"/>
</svg>'
[ "$(cat "$work/picture.svg")" = "$expected" ] || fail "good data is written as '$(cat "$work/picture.svg")'"

# Each row: its name, the reason the reader gives (a fixed string, after
# the file's name), the view box and the polygons as the data file writes
# them.
tri='"#ff0000 0,0 16,0 0,16"'
rows=(
  "zero view box|the view box \"0\" is not a whole number above 0|0|$tri"
  "oblong view box|the view box \"16;8\" is not a whole number above 0|16 8|$tri"
  "fractional view box|the view box \"16.5\" is not a whole number above 0|16.5|$tri"
  "no view box|the view box \"\" is not a whole number above 0||$tri"
  "no polygon|no polygon in SHAPES_ICON_POLYGONS|16|"
  "named fill|polygon 1, \"red 0,0 16,0 0,16\": its fill is not #RRGGBB|16|\"red 0,0 16,0 0,16\""
  "short fill|polygon 2, \"#f00 0,0 16,0 0,16\": its fill is not #RRGGBB|16|$tri \"#f00 0,0 16,0 0,16\""
  "unquoted|polygon 1, \"ff0000\": its fill is not #RRGGBB|16|ff0000 0,0 16,0 0,16"
  "no corners|polygon 1, \"#ff0000\": its corners are not|16|\"#ff0000\""
  "two spaces|polygon 1, \"#ff0000 0,0  16,0 0,16\": its corners are not|16|\"#ff0000 0,0  16,0 0,16\""
  "space at the end|polygon 1, \"#ff0000 0,0 16,0 0,16 \": its corners are not|16|\"#ff0000 0,0 16,0 0,16 \""
  "tab|polygon 1, \"#ff0000 0,0\t16,0 0,16\": its corners are not|16|\"#ff0000 0,0\t16,0 0,16\""
  "negative|polygon 1, \"#ff0000 0,0 16,-1 0,16\": its corners are not|16|\"#ff0000 0,0 16,-1 0,16\""
  "exponent|polygon 1, \"#ff0000 0,0 1e1,0 0,16\": its corners are not|16|\"#ff0000 0,0 1e1,0 0,16\""
  "odd count|polygon 1, \"#ff0000 0,0 16,0 0\": its corners are not|16|\"#ff0000 0,0 16,0 0\""
  "three numbers|polygon 1, \"#ff0000 0,0 16,0,1 0,16\": its corners are not|16|\"#ff0000 0,0 16,0,1 0,16\""
  "two corners|polygon 1, \"#ff0000 0,0 16,0\": 2 corners, not 3 to 8|16|\"#ff0000 0,0 16,0\""
  "nine corners|polygon 1, \"#ff0000 0,0 2,0 4,0 6,0 8,0 10,0 12,0 14,0 0,16\": 9 corners, not 3 to 8|16|\"#ff0000 0,0 2,0 4,0 6,0 8,0 10,0 12,0 14,0 0,16\""
  "outside|polygon 1, \"#ff0000 0,0 16.5,0 0,16\": 16.5 is outside the view box, 0 to 16|16|\"#ff0000 0,0 16.5,0 0,16\""
)
failures=0
for row in "${rows[@]}"; do
  IFS='|' read -r name reason view_box polygons <<<"$row"
  printf 'set(SHAPES_ICON_VIEW_BOX %s)\nset(SHAPES_ICON_POLYGONS %b\n)\n' "$view_box" "$polygons" \
    >"$work/picture.cmake"
  if out=$(read_picture "$work/picture.cmake"); then
    echo "$name: accepted, not refused: $out" >&2
    failures=$((failures + 1))
  elif ! grep -Fq "$(printf 'picture.cmake: %b' "$reason" | tr -s ' \n' ' ')" \
    <<<"$(tr -s ' \n' ' ' <<<"$out")"; then
    echo "$name: refused otherwise than with 'picture.cmake: $reason': $out" >&2
    failures=$((failures + 1))
  fi
done
[ $failures -eq 0 ] || fail "$failures of ${#rows[@]} bad pictures not refused as expected"
echo "the real picture and good data taken; ${#rows[@]} bad pictures refused, each with its polygon and reason"
