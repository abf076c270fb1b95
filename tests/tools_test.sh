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
# status, a line on standard output and one on standard error (either may
# be empty; standard error first, as Debian's chromium warns before its
# version): the impostor as this machine's stand-in answers,
# GraphicsMagick's compatibility convert, other programs of the tools'
# names, and each tool's real answer. Two are scripts of their own: an
# xvfb-run that runs its command on a display, and a MiniBrowser that
# answers only there, as WebKitGTK's does.
impostor='1||ImageMagick is not installed here'
graphicsmagick='0|GraphicsMagick 1.4 snapshot-20221215 Q16 http://www.GraphicsMagick.org/'
rsvg='0|rsvg-convert version 2.54.7'
icotool='0|icotool (icoutils) 0.32.3'
wrestool='0|wrestool (icoutils) 0.32.3'
imagemagick='0|Version: ImageMagick 6.9.11-60 Q16 x86_64 2021-01-25 https://imagemagick.org'
silent='1||'
gnutar='0|tar (GNU tar) 1.34'
bsdtar='0|bsdtar 3.6.2 - libarchive 3.6.2 zlib/1.2.13 liblzma/5.4.1 bzip2/1.0.8 libzstd/1.5.4'
git='0|git version 2.39.5'
gnuit='0|GNU Interactive Tools 4.9.5'
busybox='0|BusyBox v1.35.0 (Debian 1:1.35.0-4+b3) multi-call binary.'
chromium='0|Chromium 156.0.8078.159 built on Debian GNU/Linux 12 (bookworm)|/usr/bin/chromium: 9: [: 25270329344: unexpected operator'
nativeobjdump='0|BFD header file version (GNU Binutils for Debian) 2.40\nelf64-x86-64'
mingwobjdump='0|BFD header file version (GNU Binutils) 2.40\npe-x86-64'
xvfbrun='script|[ "$1" = --help ] && { echo "Usage: xvfb-run [OPTION ...] COMMAND"; exit 0; }\n[ "$1" = -a ] && shift\nDISPLAY=:99 exec "$@"'
faketime='0|\n/usr/bin/faketime: Version 0.9.10'
minibrowser='script|[ -z "$DISPLAY" ] && { echo "cannot open display: " >&2; exit 1; }\necho "WebKitGTK 2.50.6"'

# Each row: its name, the tool asked for, the programs on PATH (NAME=ANSWER,
# first first, "first/" and "second/" for two folders of PATH), what the
# finder says ("found NAME" for the path it prints, else the reason), and,
# where the user sets SHAPES_TOOL_<TOOL>, the program it names.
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
  "GNU tar|gnu-tar|first/tar=gnutar|found first/tar"
  "bsdtar as tar|gnu-tar|first/tar=bsdtar|first/tar is not gnu-tar (--version: status 0, \"bsdtar 3.6.2 - libarchive 3.6.2 zlib/1.2.13 liblzma/5.4.1 bzip2/1.0.8 libzstd/1.5.4\"); install tar"
  "bsdtar as tar, GNU tar as gtar|gnu-tar|first/tar=bsdtar second/gtar=gnutar|found second/gtar"
  "git|git|first/git=git|found first/git"
  "git saying nothing|git|first/git=silent|first/git is not git (--version: status 1, \"\"); install git"
  "GNU Interactive Tools as git|git|first/git=gnuit|first/git is not git (--version: status 0, \"GNU Interactive Tools 4.9.5\"); install git"
  "BusyBox dd|dd|first/dd=busybox|first/dd is not dd (--version: status 0, \"BusyBox v1.35.0 (Debian 1:1.35.0-4+b3) multi-call binary.\"); install coreutils"
  "chromium warning on standard error|chromium|first/chromium=chromium|found first/chromium"
  "native objdump as MinGW's|mingw-objdump|first/x86_64-w64-mingw32-objdump=nativeobjdump|first/x86_64-w64-mingw32-objdump is not mingw-objdump (-i: status 0, \"BFD header file version (GNU Binutils for Debian) 2.40\"); install binutils-mingw-w64-x86-64"
  "MinGW's objdump|mingw-objdump|first/x86_64-w64-mingw32-objdump=mingwobjdump|found first/x86_64-w64-mingw32-objdump"
  "faketime naming itself by its path after an empty line|faketime|first/faketime=faketime|found first/faketime"
  "the user's git|git|first/git=gnuit second/git=git|found second/git|second/git"
  "the user's git refused, another on PATH|git|first/git=git second/git=gnuit|SHAPES_TOOL_git is second/git, and it is refused: second/git is not git (--version: status 0, \"GNU Interactive Tools 4.9.5\")|second/git"
  "the user's git missing|git|first/git=git|SHAPES_TOOL_git is second/git, and it is refused: second/git is not git (--version: status No such file or directory, \"\")|second/git"
  "MiniBrowser on xvfb-run's display|MiniBrowser|first/MiniBrowser=minibrowser second/xvfb-run=xvfbrun|found first/MiniBrowser"
  "MiniBrowser without xvfb-run|MiniBrowser|first/MiniBrowser=minibrowser|MiniBrowser is asked through xvfb-run: xvfb-run was not found; install xvfb"
  "MiniBrowser with no display|MiniBrowser|first/MiniBrowser=minibrowser second/xvfb-run=gnutar|MiniBrowser is asked through xvfb-run: second/xvfb-run is not xvfb-run (--help: status 0, \"tar (GNU tar) 1.34\"); install xvfb"
)
failures=0 count=0
for row in "${rows[@]}"; do
  IFS='|' read -r name tool programs expected given <<<"$row"
  dir=$work/$((++count))
  mkdir -p "$dir/first" "$dir/second"
  for program in $programs; do
    answer=${program#*=}
    IFS='|' read -r status line error <<<"${!answer}"
    {
      echo '#!/bin/sh'
      if [ "$status" = script ]; then
        printf '%b\n' "$line"
      else
        [ -z "$error" ] || printf 'echo "%s" >&2\n' "$error"
        [ -z "$line" ] || printf 'printf "%%b\\n" "%s"\n' "$line"
        echo "exit $status"
      fi
    } >"$dir/${program%%=*}"
    chmod +x "$dir/${program%%=*}"
  done
  set_given=()
  [ -z "$given" ] || set_given=(-DSHAPES_TOOL_$tool="$dir/$given")
  out=$(env -u DISPLAY PATH=$dir/first:$dir/second "$cmake" "${set_given[@]}" -DTOOL="$tool" \
    -P "$finder" 2>&1) && found=1 || found=0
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
