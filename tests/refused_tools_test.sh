#!/usr/bin/env bash
# A tool refused: with programs of its names first on PATH that are not it
# (each says "ImageMagick is not installed here" and fails, as this
# machine's stand-in does), each preset of the table configures as its row
# says. A build for use here warns once, naming the package, and builds and
# installs without what the tool makes (the raster icons; the manual page's
# compression); a build whose outputs are published stops at configure, in
# one line naming the package. Each configure, build and install runs with
# PATH, HOME, LANG and TMPDIR alone from the caller's environment: a
# SOURCE_DATE_EPOCH there would pass git by.
#   refused_tools_test.sh SOURCE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/check.sh"

[ $# -eq 1 ] || fail "usage: refused_tools_test.sh SOURCE"
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Runs a command in the clean environment, the impostors first on PATH.
clean() {
  env -i "PATH=$impostors:$PATH" "HOME=$HOME" LANG=C.UTF-8 "TMPDIR=${TMPDIR:-/tmp}" "$@"
}
# The reason a tool is refused, its first program named: TOOL ASK PACKAGE NAME.
refused() {
  local said='"ImageMagick is not installed here"'
  echo "$work/impostors-$4/$4 is not $1 ($2: status 1, $said); install $3"
}
renderer=$(refused rsvg-convert --version librsvg2-bin rsvg-convert)
gzip=$(refused gzip --version gzip gzip)
tar=$(refused gnu-tar --version tar tar)
git=$(refused git --version git git)

# Each row: the preset, the impostors on PATH (an icotool too where the
# renderer is refused: Linux's icons do not ask it, so it adds no second
# warning), what its configure does
# ("warns" or "stops"), what it says, and for a build that warns what its
# install holds instead: "icons" the scalable icon alone, "manual" the
# manual page uncompressed.
rows=(
  "release|rsvg-convert icotool|warns|$renderer: Linux gets the scalable icon alone|icons"
  "package|rsvg-convert icotool|stops|The published icons need their renderer: $renderer"
  "release|gzip|warns|$gzip: the manual page is installed uncompressed|manual"
  "package|gzip|stops|The packages need gzip: $gzip"
  "package|tar|stops|The packages need gnu-tar: $tar"
)
# git gives a checkout its time: a build for use here warns and takes
# CHANGELOG's, one that is published stops. A tree that is no checkout
# (an unpacked source package) asks no git.
if [ -e "$source/.git" ]; then
  rows+=("release|git|warns|The time of the git checkout $source: it needs git: $git: the packages of this build take CHANGELOG's time|-"
         "package|git|stops|The time of the git checkout $source: it needs git: $git")
else
  echo "$source is not a git checkout: no git rows"
fi
for row in "${rows[@]}"; do
  IFS='|' read -r preset names expected message installs <<<"$row"
  first=${names%% *}
  impostors=$work/impostors-$first
  mkdir -p "$impostors"
  for name in $names; do
    printf '#!/bin/sh\necho "ImageMagick is not installed here" >&2\nexit 1\n' >"$impostors/$name"
    chmod +x "$impostors/$name"
  done
  build=$work/$preset-$first
  what="$preset, $first refused"
  if log=$(cd "$source" && clean cmake --preset "$preset" -B "$build" 2>&1); then
    [ "$expected" = warns ] || { echo "$log" >&2; fail "$what: configured, not stopped"; }
    said=$(tr -s ' \n' ' ' <<<"$log")
    warnings=$(grep -c '^CMake Warning' <<<"$log" || true)
    [ "$warnings" = 1 ] || { echo "$log" >&2; fail "$what: $warnings warnings, not one"; }
    [[ $said == *"$message"* ]] ||
      { echo "$log" >&2; fail "$what: the warning does not say what was refused and why"; }
    clean cmake --build "$build" --parallel 6 >/dev/null ||
      fail "$what: the build failed"
    installed=$work/$preset-$first-installed
    clean cmake --install "$build" --prefix "$installed" >/dev/null ||
      fail "$what: cmake --install failed"
    case $installs in
      icons)
        icons=$(cd "$installed" && find share/icons -type f | sort)
        [ "$icons" = share/icons/hicolor/scalable/apps/shapes-demo.svg ] ||
          fail "$what: installed icons are '$icons', not the scalable one alone" ;;
      manual)
        manual=$(cd "$installed" && find share/man -type f | sort)
        [ "$manual" = share/man/man1/shapes-demo.1 ] ||
          fail "$what: the installed manual is '$manual', not shapes-demo.1 alone" ;;
    esac
  else
    [ "$expected" = stops ] || { echo "$log" >&2; fail "$what: configure stopped"; }
    said=$(tr -s ' \n' ' ' <<<"$log")
    [[ $said == *"$message"* ]] ||
      { echo "$log" >&2; fail "$what: stopped, but not by the refused tool"; }
  fi
done
echo "${#rows[@]} presets with a tool refused: each warned once or stopped, as its row says"
