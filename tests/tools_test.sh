#!/usr/bin/env bash
# A tool is used only once it has said what it is (cmake/tools.cmake): for
# each row of the table, a PATH of made-up programs, and the tool found on
# it or the one-line reason it is refused, which names the Debian package.
#   tools_test.sh SOURCE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/check.sh"

[ $# -eq 1 ] || fail "usage: tools_test.sh SOURCE"
finder=$(cd "$1" && pwd)/cmake/tools.cmake
cmake=$(command -v cmake)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The programs a row puts on its PATH, each answering any question with a
# status and a line: the impostor as this machine's stand-in answers,
# GraphicsMagick's compatibility convert, and each tool's real answer.
impostor='1|ImageMagick is not installed here'
graphicsmagick='0|GraphicsMagick 1.4 snapshot-20221215 Q16 http://www.GraphicsMagick.org/'
rsvg='0|rsvg-convert version 2.54.7'
icotool='0|icotool (icoutils) 0.32.3'
wrestool='0|wrestool (icoutils) 0.32.3'
imagemagick='0|Version: ImageMagick 6.9.11-60 Q16 x86_64 2021-01-25 https://imagemagick.org'

# Each row: its name, the tool asked for, the programs on PATH (NAME=ANSWER,
# first first, "first/" and "second/" for two folders of PATH), and what
# the finder says: "found NAME" for the path it prints, else the reason.
rows=(
  "rsvg-convert alone|rsvg-convert|first/rsvg-convert=rsvg|found first/rsvg-convert"
  "rsvg-convert absent|rsvg-convert||rsvg-convert was not found; install librsvg2-bin"
  "rsvg-convert impostor|rsvg-convert|first/rsvg-convert=impostor|first/rsvg-convert is not rsvg-convert (--version: status 1, \"ImageMagick is not installed here\"); install librsvg2-bin"
  "icotool alone|icotool|first/icotool=icotool|found first/icotool"
  "icotool absent|icotool||icotool was not found; install icoutils"
  "icotool impostor|icotool|first/icotool=impostor|first/icotool is not icotool (--version: status 1, \"ImageMagick is not installed here\"); install icoutils"
  "wrestool alone|wrestool|first/wrestool=wrestool|found first/wrestool"
  "wrestool answering as icotool|wrestool|first/wrestool=icotool|first/wrestool is not wrestool (--version: status 0, \"icotool (icoutils) 0.32.3\"); install icoutils"
  "imagemagick 6|imagemagick|first/convert-im6.q16=imagemagick|found first/convert-im6.q16"
  "imagemagick absent|imagemagick||imagemagick was not found; install imagemagick"
  "convert impostor alone|imagemagick|first/convert=impostor|first/convert is not imagemagick (-version: status 1, \"ImageMagick is not installed here\"); install imagemagick"
  "convert impostor before imagemagick|imagemagick|first/convert=impostor second/convert-im6.q16=imagemagick|found second/convert-im6.q16"
  "magick impostor before imagemagick|imagemagick|first/magick=impostor first/convert=imagemagick|found first/convert"
  "graphicsmagick|imagemagick|first/convert=graphicsmagick|first/convert is not imagemagick (-version: status 0, \"GraphicsMagick 1.4 snapshot-20221215 Q16 http://www.GraphicsMagick.org/\"); install imagemagick"
  "two impostors|imagemagick|first/magick=impostor first/convert=graphicsmagick|first/magick is not imagemagick (-version: status 1, \"ImageMagick is not installed here\"), first/convert is not imagemagick (-version: status 0, \"GraphicsMagick 1.4 snapshot-20221215 Q16 http://www.GraphicsMagick.org/\"); install imagemagick"
)
failures=0 count=0
for row in "${rows[@]}"; do
  IFS='|' read -r name tool programs expected <<<"$row"
  dir=$work/$((++count))
  mkdir -p "$dir/first" "$dir/second"
  for program in $programs; do
    answer=${program#*=}
    IFS='|' read -r status line <<<"${!answer}"
    printf '#!/bin/sh\necho "%s"\nexit %s\n' "$line" "$status" >"$dir/${program%%=*}"
    chmod +x "$dir/${program%%=*}"
  done
  out=$(PATH=$dir/first:$dir/second "$cmake" -DTOOL="$tool" -P "$finder" 2>&1) && found=1 ||
    found=0
  said=$(tr -s ' \n' ' ' <<<"${out//$dir\//}")
  if [[ $expected == "found "* ]]; then
    [ $found = 1 ] && [ "$(tail -n 1 <<<"$out")" = "$dir/${expected#found }" ] && continue
  else
    [ $found = 0 ] && [[ $said == *"$expected"* ]] && continue
  fi
  echo "$name: expected '$expected', the finder said: $said" >&2
  failures=$((failures + 1))
done
[ $failures -eq 0 ] || fail "$failures of ${#rows[@]} rows found otherwise"
echo "${#rows[@]} rows: each tool found by its answer, or refused with its reason"
