#!/usr/bin/env bash
# A newcomer's first steps on a fresh Debian system, as the README gives
# them:
#   newcomer_test.sh RELEASE CONVERT LABELS SOURCE CACHE SCENE_CHECK [DESKTOPS]
# In a minbase chroot of RELEASE (bookworm, trixie, forky; its base tarball
# and apt's downloads kept in CACHE), as root in a login shell, with git
# alone installed (apt-get install git) and SOURCE's commit cloned with it:
# `scripts/run` with no display ends with status 0 and the screenshot it
# prints is the scene (SCENE_CHECK, this build's shapes-scene-check, judges
# it); then `scripts/test -L LABELS` ends with status 0 and its ctest's
# JUnit report has every test run and passed, the count not zero, each of
# LABELS among them (ctest_verdict). Everything is built with that
# release's own compiler, CMake, GoogleTest, freeglut and Mesa. CONVERT is
# the `convert` first on PATH: "none", or "impostor", a program of that
# name that is not ImageMagick, as some machines have. With ccache as a
# compiler launcher in the environment (CMAKE_C_COMPILER_LAUNCHER,
# CMAKE_CXX_COMPILER_LAUNCHER; CCACHE_DIR, its cache, must be set too),
# the README's commands build through it, the commands unchanged. Then,
# with DESKTOPS, a table of tests/desktops_test.cpp's whose cases are
# instantiated under that name (Debian13), its desktops' packages
# installed (scripts/lib.sh's DEBIAN13_DESKTOPS_PACKAGES, with
# ensure_packages), its cases are the desktops label's in that build, and
# they run and all pass, as ctest's status and report say. Tests run
# SHAPES_NEWCOMER_PARALLEL at once, the processors ctest gives this test
# (tests/CMakeLists.txt). Needs root.
#
# The commit is SOURCE's HEAD; with uncommitted changes, the working tree
# (tracked files and new ones not ignored) as a commit on top of HEAD,
# whose objects git keeps in SOURCE's object store unreferenced.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/chroot.sh"
. "$here/check.sh"
. "$here/ctest_verdict.sh"

[ $# -eq 6 ] || [ $# -eq 7 ] ||
  fail "usage: newcomer_test.sh RELEASE CONVERT LABELS SOURCE CACHE SCENE_CHECK [DESKTOPS]"
release=$1 convert=$2 labels=$3 source=$4 cache=$5 scene_check=$6 desktops=${7:-}
[[ ${SHAPES_NEWCOMER_PARALLEL:-} =~ ^[1-9][0-9]*$ ]] ||
  fail "SHAPES_NEWCOMER_PARALLEL, the processors ctest gives this test, is not a count:" \
    "'${SHAPES_NEWCOMER_PARALLEL:-}'"
case "$convert" in
  none | impostor) ;;
  *) fail "CONVERT is none or impostor, not '$convert'" ;;
esac
root=$(mktemp -d "${TMPDIR:-/tmp}/shapes-newcomer-$release.XXXXXX")
# The system's root folder, as on any machine: its users other than root
# (the compositors that refuse root) get through it.
chmod 755 "$root"
trap 'chroot_remove "$root"' EXIT
start=$SECONDS
phase() { echo "$release: $1 at $((SECONDS - start)) s"; }

# The compiler launchers this test's environment names
# (CMAKE_C_COMPILER_LAUNCHER and CMAKE_CXX_COMPILER_LAUNCHER, ccache),
# which CMake takes from the environment in the chroot too: the README's
# commands stay as they are. ccache is installed by this test, not by
# them, and its cache is CCACHE_DIR's, mounted in; ccache keys each entry
# by the compiler, so each release's g++ has its own.
launcher=()
for name in CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER; do
  case "${!name:-}" in
    "") ;;
    ccache | */ccache)
      [ -n "${CCACHE_DIR:-}" ] || fail "$name is ccache but CCACHE_DIR, its cache folder, is not set"
      launcher+=("$name=ccache")
      ;;
    *) fail "$name '${!name}' is not ccache, which this test installs" ;;
  esac
done
if [ ${#launcher[@]} -gt 0 ]; then
  mkdir -p "$CCACHE_DIR"
  chroot_mounts=("$CCACHE_DIR=/var/cache/shapes-ccache")
  launcher+=(CCACHE_DIR=/var/cache/shapes-ccache)
fi
# The package cache, held by this test for as long as it runs (once the
# launchers are taken) rather than by the tests' apt_cache fixture: a test
# that claims several processors and waits on a fixture's set-up starts
# only once that many are free, which a busy run gives late. The last
# holder's stop ends it.
apt_cache() { bash "$here/apt_cache.sh" "$1" "$cache/apt-cacher-ng" "$$" >/dev/null; }
apt_cache start || fail "no package cache for the newcomer's system"
trap 'chroot_remove "$root"; apt_cache stop' EXIT
# Runs the shell commands $1 in the chroot as root's login shell does, in
# the clone, with the launcher's settings; prints their output, and on
# failure its end.
newcomer() {
  chroot_check "$root" env "${launcher[@]}" \
    bash -lc "cd /root/shapes-demo 2>/dev/null || true; $1"
}

# The commit under test, into a repository in the chroot that stands for
# the project's, by this machine's git as the configure found it
# (cmake/tools.cmake); the chroot's own is what the newcomer installs.
git_path=$(tool git)
git() { "$git_path" "$@"; }
commit=$(git -C "$source" rev-parse HEAD)
if [ -n "$(git -C "$source" status --porcelain)" ]; then
  index=$(mktemp)
  GIT_INDEX_FILE=$index git -C "$source" read-tree HEAD
  GIT_INDEX_FILE=$index git -C "$source" add -A
  tree=$(GIT_INDEX_FILE=$index git -C "$source" write-tree)
  rm -f "$index"
  commit=$(GIT_AUTHOR_NAME=tests GIT_AUTHOR_EMAIL=tests@localhost GIT_COMMITTER_NAME=tests \
    GIT_COMMITTER_EMAIL=tests@localhost git -C "$source" commit-tree -p HEAD -m "working tree" "$tree")
  echo "testing the working tree of $source, uncommitted changes included, as $commit"
else
  echo "testing $commit, the HEAD of $source"
fi

chroot_make "$release" "$cache" "$root" || fail "no $release chroot"
phase "base unpacked"
origin="$root/srv/shapes-demo.git"
git init -q --bare "$origin"
git -C "$source" push -q "$origin" "$commit:refs/heads/main"
git -C "$origin" symbolic-ref HEAD refs/heads/main

newcomer 'apt-get update -qq && apt-get install -y -qq git >/dev/null' >/dev/null ||
  fail "git does not install on $release"
if [ ${#launcher[@]} -gt 0 ]; then
  newcomer 'apt-get install -y -qq --no-install-recommends ccache >/dev/null' >/dev/null ||
    fail "ccache does not install on $release"
fi
log=$(newcomer 'git clone -q /srv/shapes-demo.git /root/shapes-demo && cd /root/shapes-demo &&
  git rev-parse HEAD') || fail "git clone failed on $release"
[ "$(tail -n 1 <<<"$log")" = "$commit" ] || fail "the clone on $release is at '$log', not $commit"
if [ "$convert" = impostor ]; then
  printf '%s\n' '#!/bin/sh' 'echo "ImageMagick is not installed here" >&2' 'exit 1' \
    >"$root/usr/local/bin/convert"
  chmod 755 "$root/usr/local/bin/convert"
  # Its last line: a wait for another run's chroot says so first.
  [ "$(newcomer 'command -v convert' | tail -n 1)" = /usr/local/bin/convert ] ||
    fail "the impostor convert is not first on PATH on $release"
fi
phase "git installed and the repository cloned"

# Headless, scripts/run saves the first full-screen frame and reports the
# program's exit status.
log=$(newcomer 'scripts/run') || fail "scripts/run failed on $release"
echo "$log" | grep -v "^W: " | tail -n 3
grep -qx "exit status: exit 0" <<<"$log" || fail "the program did not end with status 0 on $release"
screenshot=$(sed -n 's/^screenshot: //p' <<<"$log")
[ -n "$screenshot" ] || fail "scripts/run printed no screenshot on $release"
"$scene_check" "$root$screenshot" || fail "the screenshot saved on $release is not the scene"
phase "scripts/run's screenshot is the scene"

# As many tests at once as the processors ctest gives this test
# (tests/CMakeLists.txt). ctest takes the last --parallel it is given.
test_jobs=${SHAPES_NEWCOMER_PARALLEL:-}
status=0
newcomer "scripts/test -L '$labels' --parallel $test_jobs --output-junit /root/tests.xml" \
  >/dev/null || status=$?
ctest_verdict "$status" "$root/root/tests.xml" "$labels" "scripts/test -L '$labels' on $release"
newcomer 'cmake --version | head -n 1; g++ --version | head -n 1
  dpkg-query -W -f="\${Package} \${Version}\n" freeglut3-dev libgl1-mesa-dri
  ! command -v ccache >/dev/null || ccache --show-stats | grep -E "Hits|Misses" || true'
phase "scripts/test -L '$labels' passed"

[ -n "$desktops" ] || exit 0
# desktops_test is first built here, once configured with its cases: its
# tests are listed when it is linked. They run in a network namespace of
# their own: X's abstract sockets are the namespace's, and wlroots'
# compositors take the first display number free below 33, where the
# machine's other X servers would count too.
started=$SECONDS
newcomer 'root=$PWD; . scripts/lib.sh; ensure_packages "${DEBIAN13_DESKTOPS_PACKAGES[@]}"' \
  >/dev/null || fail "the desktops' packages do not install on $release"
phase "the desktops' packages installed in $((SECONDS - started)) s"
newcomer "cmake --preset test '-DSHAPES_DESKTOPS_CASES=$desktops/*' >/dev/null &&
  cmake --build --preset test --parallel $(nproc) --target tests-desktops >/dev/null" >/dev/null ||
  fail "the desktops cases of $desktops do not build on $release"
status=0
newcomer "unshare --net ctest --preset test -L desktops -R '^$desktops/' \
  --parallel $test_jobs --output-on-failure --output-junit /root/desktops.xml" >/dev/null ||
  status=$?
ctest_verdict "$status" "$root/root/desktops.xml" desktops \
  "the desktops cases of $desktops on $release"
newcomer 'root=$PWD; . scripts/lib.sh
  dpkg-query -W -f="\${Package} \${Version}\n" "${DEBIAN13_DESKTOPS_PACKAGES[@]}"'
phase "the desktops cases of $desktops passed"
