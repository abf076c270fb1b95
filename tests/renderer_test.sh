#!/usr/bin/env bash
# The icons' renderer refused: with programs named rsvg-convert, icotool,
# convert and magick first on PATH that are none of them (each says
# "ImageMagick is not installed here" and fails, as this machine's
# stand-in does), each preset of the table configures as its row says.
# A build for use here warns once, naming the package, and builds and
# installs with the scalable icon alone; a build whose outputs are
# published stops at configure, in one line naming the package.
#   renderer_test.sh SOURCE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/check.sh"

[ $# -eq 1 ] || fail "usage: renderer_test.sh SOURCE"
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/impostors"
for name in rsvg-convert icotool convert magick; do
  printf '#!/bin/sh\necho "ImageMagick is not installed here" >&2\nexit 1\n' >"$work/impostors/$name"
  chmod +x "$work/impostors/$name"
done
export PATH=$work/impostors:$PATH
refused="$work/impostors/rsvg-convert is not rsvg-convert (--version: status 1, \"ImageMagick is not installed here\"); install librsvg2-bin"

# Each row: the preset, and what its configure does: "warns" or "stops".
rows=("release|warns" "package|stops")
for row in "${rows[@]}"; do
  IFS='|' read -r preset expected <<<"$row"
  build=$work/$preset
  if log=$(cd "$source" && cmake --preset "$preset" -B "$build" 2>&1); then
    [ "$expected" = warns ] || { echo "$log" >&2; fail "$preset: configured, not stopped"; }
    said=$(tr -s ' \n' ' ' <<<"$log")
    warnings=$(grep -c '^CMake Warning' <<<"$log" || true)
    [ "$warnings" = 1 ] || { echo "$log" >&2; fail "$preset: $warnings warnings, not one"; }
    [[ $said == *"$refused: Linux gets the scalable icon alone"* ]] ||
      { echo "$log" >&2; fail "$preset: the warning does not say what was refused and why"; }
    cmake --build "$build" --parallel 6 >/dev/null || fail "$preset: the build failed"
    cmake --install "$build" --prefix "$work/$preset-installed" >/dev/null ||
      fail "$preset: cmake --install failed"
    icons=$(cd "$work/$preset-installed" && find share/icons -type f | sort)
    [ "$icons" = share/icons/hicolor/scalable/apps/shapes-demo.svg ] ||
      fail "$preset: installed icons are '$icons', not the scalable one alone"
  else
    [ "$expected" = stops ] || { echo "$log" >&2; fail "$preset: configure stopped"; }
    said=$(tr -s ' \n' ' ' <<<"$log")
    [[ $said == *"The published icons need their renderer: $refused"* ]] ||
      { echo "$log" >&2; fail "$preset: stopped, but not by the refused renderer"; }
  fi
done
echo "${#rows[@]} presets with the renderer refused: each warned once or stopped, as its row says"
