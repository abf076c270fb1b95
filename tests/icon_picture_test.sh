#!/usr/bin/env bash
# The icon's picture is read exactly or refused (icon/picture.cmake): the
# real picture gives its three polygons, and each malformed picture of the
# table stops the reader with its line and reason.
#   icon_picture_test.sh SOURCE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/check.sh"

[ $# -eq 1 ] || fail "usage: icon_picture_test.sh SOURCE"
reader=$1/icon/picture.cmake
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

read_picture() {
  cmake -DSVG="$1" -P "$reader" 2>&1
}

# The real picture: its frame and its polygons, back to front.
out=$(read_picture "$1/icon/shapes-demo.svg") || fail "the real picture is refused: $out"
expected="frame 256
000000|0,0 256,0 256,256 0,256
ff0000|58.2,81.5 11.7,174.5 104.8,174.5
8080ff|151.3,81.5 244.3,81.5 244.3,174.5 151.3,174.5"
[ "$out" = "$expected" ] || fail "the real picture reads as '$out'"

# Each row: its name, the line and the reason the reader gives (a fixed
# string), and the picture, whose line 1 opens the <svg> as the real one
# does and whose last closes it ("\n" between lines).
svg='<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">'
poly='<polygon fill="#ff0000" points="0,0 16,0 0,16"/>'
rows=(
  "path|2: <path is not drawn by the build|$svg\n<path fill=\"#ff0000\" d=\"M0 0h16v16z\"/>\n</svg>"
  "rect|3: <rect is not drawn by the build|$svg\n$poly\n<rect fill=\"#ff0000\" width=\"8\" height=\"8\"/>\n</svg>"
  "group|2: <g is not drawn by the build|$svg\n<g transform=\"scale(2)\">\n$poly\n</g>\n</svg>"
  "transform|2: a <polygon> is <polygon fill=|$svg\n<polygon fill=\"#ff0000\" points=\"0,0 16,0 0,16\" transform=\"rotate(9)\"/>\n</svg>"
  "style|2: a <polygon> is <polygon fill=|$svg\n<polygon style=\"fill:#ff0000\" points=\"0,0 16,0 0,16\"/>\n</svg>"
  "svg attribute|1: <svg> takes xmlns, width, height and viewBox alone|<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 16 16\" preserveAspectRatio=\"none\">\n$poly\n</svg>"
  "two spaces|2: points=\"0,0 16,0 0,16\" has two spaces together|$svg\n<polygon fill=\"#ff0000\" points=\"0,0  16,0 0,16\"/>\n</svg>"
  "space at an end|2: points=\"0,0 16,0 0,16 \" has a space at an end|$svg\n<polygon fill=\"#ff0000\" points=\"0,0 16,0 0,16 \"/>\n</svg>"
  "negative|3: points=\"0,0 16,-1 0,16\" has a negative number|$svg\n$poly\n<polygon fill=\"#ff0000\" points=\"0,0 16,-1 0,16\"/>\n</svg>"
  "line break|2: points=\"0,0 16,0 0,16\" has a line break or tab|$svg\n<polygon fill=\"#ff0000\" points=\"0,0 16,0\n0,16\"/>\n</svg>"
  "odd count|2: points=\"0,0 16,0 0\" has a corner that is not one x,y pair|$svg\n<polygon fill=\"#ff0000\" points=\"0,0 16,0 0\"/>\n</svg>"
  "three numbers|2: points=\"0,0 16,0,1 0,16\" has a corner that is not one x,y pair|$svg\n<polygon fill=\"#ff0000\" points=\"0,0 16,0,1 0,16\"/>\n</svg>"
  "exponent|2: points=\"0,0 1e1,0 0,16\" has an exponent|$svg\n<polygon fill=\"#ff0000\" points=\"0,0 1e1,0 0,16\"/>\n</svg>"
  "two corners|2: a polygon of 2 corners, not 3 to 8|$svg\n<polygon fill=\"#ff0000\" points=\"0,0 16,0\"/>\n</svg>"
  "nine corners|2: a polygon of 9 corners, not 3 to 8|$svg\n<polygon fill=\"#ff0000\" points=\"0,0 2,0 4,0 6,0 8,0 10,0 12,0 14,0 0,16\"/>\n</svg>"
  "outside|2: 16.5 is outside the frame, 0 to 16|$svg\n<polygon fill=\"#ff0000\" points=\"0,0 16.5,0 0,16\"/>\n</svg>"
  "named fill|2: fill=\"red\" is not #RRGGBB|$svg\n<polygon fill=\"red\" points=\"0,0 16,0 0,16\"/>\n</svg>"
  "oblong|1: the picture wants a square viewBox=\"0 0 N N\"|<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"8\" viewBox=\"0 0 16 8\">\n$poly\n</svg>"
  "text|2: text outside a tag: \"shapes\"|$svg\nshapes$poly\n</svg>"
  "outside the svg|1: <polygon is not drawn by the build|$poly\n$svg\n$poly\n</svg>"
  "after the svg|4: <polygon is not drawn by the build|$svg\n$poly\n</svg>\n$poly"
  "no end|3: the picture ends before its </svg>|$svg\n$poly\n"
  "no polygon|2: no <polygon> in the picture|$svg\n</svg>"
  "open comment|3: a comment that does not end|$svg\n$poly\n<!-- the end\n</svg>"
  "open tag|3: a tag that does not end|$svg\n$poly\n<polygon fill=\"#ff0000\" points=\"0,0 16,0 0,16\"/\n"
)
failures=0
for row in "${rows[@]}"; do
  IFS='|' read -r name reason picture <<<"$row"
  printf '%b' "$picture" >"$work/picture.svg"
  if out=$(read_picture "$work/picture.svg"); then
    echo "$name: accepted, not refused: $out" >&2
    failures=$((failures + 1))
  elif ! grep -Fq "picture.svg:$reason" <<<"$(tr -s ' \n' ' ' <<<"$out")"; then
    echo "$name: refused otherwise than with 'picture.svg:$reason': $out" >&2
    failures=$((failures + 1))
  fi
done
[ $failures -eq 0 ] || fail "$failures of ${#rows[@]} malformed pictures not refused as expected"
echo "the real picture read; ${#rows[@]} malformed pictures refused, each with its line and reason"
