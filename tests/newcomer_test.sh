#!/usr/bin/env bash
# A newcomer's first steps on a fresh Debian system, as the README gives
# them:
#   newcomer_test.sh RELEASE CONVERT LABELS SOURCE CACHE SCENE_CHECK [DESKTOPS]
# In a minbase chroot of RELEASE (bookworm, trixie, forky; its base tarball
# and apt's downloads kept in CACHE), as root in a login shell, with git
# alone installed (apt-get install git) and SOURCE's commit cloned with it:
# `scripts/run` with no display ends with status 0 and the screenshot it
# prints is the scene (SCENE_CHECK, this build's shapes-scene-check, judges
# it); then `scripts/test -L LABELS` reports every test passed, the count
# not zero, each of LABELS among them. Everything is built with that
# release's own compiler, CMake, GoogleTest, freeglut and Mesa. CONVERT is
# the `convert` first on PATH: "none", or "impostor", a program of that
# name that is not ImageMagick, as some machines have. With ccache as the
# compiler launcher in the environment (CMAKE_CXX_COMPILER_LAUNCHER, and
# CCACHE_DIR for its cache), the README's commands build through it, the
# commands unchanged. Then, with DESKTOPS, a table of
# tests/desktops_test.cpp's whose cases are instantiated under that name
# (Debian13), its desktops' packages installed (scripts/lib.sh's
# DEBIAN13_DESKTOPS_PACKAGES, with ensure_packages), its cases are the
# desktops label's in that build, and they run and all pass. Needs root.
#
# The commit is SOURCE's HEAD; with uncommitted changes, the working tree
# (tracked files and new ones not ignored) as a commit on top of HEAD,
# whose objects git keeps in SOURCE's object store unreferenced.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/chroot.sh"
. "$here/check.sh"

[ $# -eq 6 ] || [ $# -eq 7 ] ||
  fail "usage: newcomer_test.sh RELEASE CONVERT LABELS SOURCE CACHE SCENE_CHECK [DESKTOPS]"
release=$1 convert=$2 labels=$3 source=$4 cache=$5 scene_check=$6 desktops=${7:-}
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

# The compiler launcher this test's environment names
# (CMAKE_CXX_COMPILER_LAUNCHER, ccache), which CMake takes from the
# environment in the chroot too: the README's commands stay as they are.
# ccache is installed by this test, not by them, and its cache is
# CCACHE_DIR's, mounted in; ccache keys each entry by the compiler, so
# each release's g++ has its own.
launcher=()
case "${CMAKE_CXX_COMPILER_LAUNCHER:-}" in
  "") ;;
  ccache | */ccache)
    launcher=(CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache)
    if [ -n "${CCACHE_DIR:-}" ]; then
      mkdir -p "$CCACHE_DIR"
      chroot_mounts=("$CCACHE_DIR=/var/cache/shapes-ccache")
      launcher+=(CCACHE_DIR=/var/cache/shapes-ccache)
    fi
    ;;
  *)
    fail "the compiler launcher '$CMAKE_CXX_COMPILER_LAUNCHER' is not ccache, which this test installs"
    ;;
esac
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
  [ "$(newcomer 'command -v convert')" = /usr/local/bin/convert ] ||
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

# As many tests at once as there are cores, up to 4: some e2e cases make
# windows of gigabytes, which a small machine cannot have many of at once.
# ctest takes the last --parallel it is given.
test_jobs=$(($(nproc) < 4 ? $(nproc) : 4))
log=$(newcomer "scripts/test -L '$labels' --parallel $test_jobs") ||
  fail "scripts/test -L '$labels' failed on $release"
echo "$log" | grep -E "tests passed|Total Test time|^ *[a-z0-9]+ += "
grep -Eq "^100% tests passed, 0 tests failed out of [1-9]" <<<"$log" ||
  fail "the tests of $labels did not all run and pass on $release"
for label in ${labels//|/ }; do
  grep -Eq "^ *$label += " <<<"$log" || fail "no test of the label $label ran on $release"
done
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
# ctest's status is judged from its report: the failures' own lines, which
# its last lines would not show, are shown.
log=$(newcomer "unshare --net ctest --preset test -L desktops -R '^$desktops/' \
  --parallel $test_jobs --output-on-failure; true")
echo "$log" | grep -E "tests passed|Total Test time"
# mutter 48 sometimes leaves a window it has made full screen inside its
# decorated frame: the frame and the window's state full screen, the
# client under the title. A race of the compositor's own, seen on 2 cores
# under load in 2 of 4 whole runs and never in its cases run alone
# (docs/record.md). When every failure is that state, in mutter's cases,
# they run once more, and the log says so.
mutter_race='^never full screen: client [0-9]+x[0-9]+\+0\+[1-9][0-9]*, frame [0-9]+x[0-9]+\+0\+0, full screen,'
failed=$(grep -cE "^[[:space:]]+[0-9]+ - " <<<"$log" || true)
if [ "$failed" -gt 0 ] &&
  [ "$(grep -cE "^[[:space:]]+[0-9]+ - .*/mutter_wayland_" <<<"$log" || true)" -eq "$failed" ] &&
  [ "$(grep -cE "$mutter_race" <<<"$log" || true)" -eq "$failed" ]; then
  echo "retrying $failed of mutter 48's cases, each failed on a full-screen window left in" \
    "its frame:"
  grep -E "$mutter_race|^[[:space:]]+[0-9]+ - " <<<"$log"
  log=$(newcomer "unshare --net ctest --preset test --rerun-failed --output-on-failure; true")
  echo "$log" | grep -E "tests passed|Total Test time"
fi
if ! grep -Eq "^100% tests passed, 0 tests failed out of [1-9]" <<<"$log"; then
  grep -E "Failure|exception|never |left |FAILED|^[[:space:]]+[0-9]+ - " <<<"$log" | head -n 40 >&2
  fail "the desktops cases of $desktops did not all run and pass on $release"
fi
newcomer 'root=$PWD; . scripts/lib.sh
  dpkg-query -W -f="\${Package} \${Version}\n" "${DEBIAN13_DESKTOPS_PACKAGES[@]}"'
phase "the desktops cases of $desktops passed"
