#!/usr/bin/env bash
# The icon's picture, its data taken exactly or refused (icon/picture.cmake):
# the real data gives its view box and three polygons, and each row of a
# table of bad data stops the reader with the polygon and the reason.
#   icon_picture_test.sh SOURCE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/check.sh"

[ $# -eq 1 ] || fail "usage: icon_picture_test.sh SOURCE"
reader=$1/icon/picture.cmake
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

read_picture() {
  cmake -DPICTURE="$1" -P "$reader" 2>&1
}

# The real data: its view box and its polygons, back to front.
out=$(read_picture "$1/icon/shapes-demo.cmake") || fail "the real picture is refused: $out"
expected="view box 256
#000000 0,0 256,0 256,256 0,256
#ff0000 58.2,81.5 11.7,174.5 104.8,174.5
#8080ff 151.3,81.5 244.3,81.5 244.3,174.5 151.3,174.5"
[ "$out" = "$expected" ] || fail "the real picture reads as '$out'"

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
echo "the real picture taken; ${#rows[@]} bad pictures refused, each with its polygon and reason"
