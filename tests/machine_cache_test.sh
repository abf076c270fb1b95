#!/usr/bin/env bash
# The machine's cache folder (machine_cache in scripts/lib.sh) made where it
# can be, and where it cannot, everything that keeps its work there stops
# in one line that names it, before it does anything else; the configure
# takes its chroot cache from there too:
#   machine_cache_test.sh SOURCE
# Run in a copy of SOURCE's scripts/ and cmake/ (the configure in SOURCE,
# into a folder of its own), with SHAPES_CACHE_DIR a folder that can be
# made, then one under a file.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/check.sh"

[ $# -eq 1 ] || fail "usage: machine_cache_test.sh SOURCE"
work=$(mktemp -d "${TMPDIR:-/tmp}/shapes-machine-cache.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/tree"
cp -r "$1/scripts" "$1/cmake" "$work/tree/"
touch "$work/file"

# Runs the shell code $1 in the copy, its lib.sh sourced, with the cache
# folder $2 (in the C locale, whose words mkdir's reason is in); prints
# what it printed, then its status.
run() {
  local said status=0
  said=$(cd "$work/tree" && LC_ALL=C SHAPES_CACHE_DIR=$2 bash -c \
    'set -euo pipefail; root=$PWD; . scripts/lib.sh; eval "$1"' bash "$1" 2>&1) || status=$?
  printf '%s\n%s\n' "$said" "$status"
}

# Made: each prints its folder, which is there.
made=$work/new/cache
for row in "machine_cache|$made" "chroot_cache|$made/chroots" "guest_cache|$made/guests"; do
  IFS='|' read -r code expected <<<"$row"
  out=$(run "$code" "$made")
  [ "$out" = "$expected"$'\n0' ] || fail "$code with SHAPES_CACHE_DIR=$made: '$out', not $expected"
  [ -d "$made" ] || fail "$code did not make $made"
  echo "$code: $expected"
done

# The test preset's configure of SOURCE $1 into the test's folder $3,
# with the cache folder $2: its status and the chroot and guest caches it
# took (from chroot_cache and guest_cache, not defaults of its own), then
# what it said.
configure() {
  local said status=0
  said=$(cd "$1" && LC_ALL=C SHAPES_CACHE_DIR=$2 cmake --preset test -B "$3" 2>&1 >/dev/null) ||
    status=$?
  echo "$status $(sed -n 's/^SHAPES_CHROOT_CACHE:PATH=//p' "$3/CMakeCache.txt" 2>/dev/null)" \
    "$(sed -n 's/^SHAPES_GUEST_CACHE:PATH=//p' "$3/CMakeCache.txt" 2>/dev/null)"
  tr -s ' \n' '  ' <<<"$said"
}
out=$(configure "$1" "$made" "$work/made-build")
read -r status chroots guests <<<"$out"
[ "$status" = 0 ] && [ "$chroots" = "$made/chroots" ] && [ "$guests" = "$made/guests" ] ||
  fail "the configure with SHAPES_CACHE_DIR=$made: status $status, its chroot cache" \
    "'$chroots', its guest cache '$guests'"
echo "the configure's defaults: $chroots, $guests"

# Not made: each stops with the one line, and has done nothing else (no
# install, no configure, no compiler cache chosen).
bad=$work/file/cache
line="cannot make the machine's cache folder $bad (SHAPES_CACHE_DIR): cannot create directory '$work/file': Not a directory"
stoppers=(
  machine_cache
  chroot_cache
  guest_cache
  'use_compiler_cache; echo "CCACHE_DIR=${CCACHE_DIR:-}"'
  'exec bash scripts/test -L unit'
)
for code in "${stoppers[@]}"; do
  out=$(run "$code" "$bad")
  status=$(tail -n 1 <<<"$out")
  said=$(sed '$d' <<<"$out")
  [ "$status" != 0 ] || fail "$code went on with SHAPES_CACHE_DIR=$bad, saying: $said"
  [ "$said" = "$line" ] || fail "$code (status $status) said '$said', not the one line '$line'"
  echo "$code: status $status, '$said'"
done
out=$(configure "$1" "$bad" "$work/bad-build")
read -r status chroots <<<"$out"
[ "$status" != 0 ] && grep -qF "$line" <<<"$out" ||
  fail "the configure with SHAPES_CACHE_DIR=$bad: status $status, chroot cache '$chroots', saying: $out"
echo "the configure: status $status, with the one line"
