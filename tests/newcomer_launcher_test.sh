#!/usr/bin/env bash
# newcomer_test.sh refuses, in one line and before it makes any system, a
# compiler launcher it cannot carry into the chroot: a launcher that is not
# ccache, or ccache without CCACHE_DIR, its cache folder, each of
# CMAKE_C_COMPILER_LAUNCHER and CMAKE_CXX_COMPILER_LAUNCHER. Its SOURCE
# here is no repository, so that a launcher wrongly taken ends the run at
# its first look at the source, with another message.
#   newcomer_launcher_test.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/check.sh"

work=$(mktemp -d /tmp/shapes-newcomer-launcher.XXXXXX)
trap 'rm -rf "$work"' EXIT
# Each row: its name; the two launchers and CCACHE_DIR ("-" for unset);
# then the line the run must end with.
rows=(
  "C's ccache without its cache|ccache|-|-|FAIL: CMAKE_C_COMPILER_LAUNCHER is ccache but CCACHE_DIR, its cache folder, is not set"
  "C++'s ccache without its cache|-|/usr/bin/ccache|-|FAIL: CMAKE_CXX_COMPILER_LAUNCHER is ccache but CCACHE_DIR, its cache folder, is not set"
  "C's launcher not ccache|sccache|ccache|$work/ccache|FAIL: CMAKE_C_COMPILER_LAUNCHER 'sccache' is not ccache, which this test installs"
  "C++'s launcher not ccache|ccache|distcc|$work/ccache|FAIL: CMAKE_CXX_COMPILER_LAUNCHER 'distcc' is not ccache, which this test installs"
)
failures=0
for row in "${rows[@]}"; do
  IFS='|' read -r name c cxx dir expected <<<"$row"
  settings=(-u CMAKE_C_COMPILER_LAUNCHER -u CMAKE_CXX_COMPILER_LAUNCHER -u CCACHE_DIR
    SHAPES_NEWCOMER_PARALLEL=1)
  [ "$c" = - ] || settings+=("CMAKE_C_COMPILER_LAUNCHER=$c")
  [ "$cxx" = - ] || settings+=("CMAKE_CXX_COMPILER_LAUNCHER=$cxx")
  [ "$dir" = - ] || settings+=("CCACHE_DIR=$dir")
  status=0
  said=$(env "${settings[@]}" bash "$here/newcomer_test.sh" trixie none unit "$work/no-source" \
    "$work/cache" /bin/false 2>&1) || status=$?
  if [ "$status" -ne 1 ] || [ "$said" != "$expected" ]; then
    echo "FAIL: $name: status $status, not 1 with \"$expected\"; it said: $said" >&2
    failures=$((failures + 1))
  fi
done
[ ! -e "$work/cache" ] || fail "a refused launcher still made $work/cache"
[ "$failures" -eq 0 ] || fail "$failures of ${#rows[@]} launchers not refused as they should be"
echo "${#rows[@]} launchers refused in one line"
