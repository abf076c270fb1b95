#!/usr/bin/env bash
# The program built from source on a fresh Debian system, as a user of that
# release would build it:
#   distros_test.sh RELEASE SOURCE CACHE
# In a minbase chroot of RELEASE (bookworm, trixie, forky; its base
# tarball and apt's downloads kept in CACHE): the unit and e2e tests, built
# with that release's compiler, CMake, GoogleTest, freeglut and Mesa
# (warnings as errors), pass there; then scripts/run, with no display,
# installs what it needs from that release, builds, and saves the first
# full-screen frame, which must be the scene. Needs root.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/chroot.sh"
. "$here/check.sh"

[ $# -eq 3 ] || fail "usage: distros_test.sh RELEASE SOURCE CACHE"
release=$1 source=$2 cache=$3
archives="$cache/archives-$release-distros"
root=$(mktemp -d "${TMPDIR:-/tmp}/shapes-$release.XXXXXX")
trap 'chroot_remove "$root"' EXIT
start=$SECONDS
phase() { echo "$release: $1 at $((SECONDS - start)) s"; }

chroot_make "$release" "$cache" "$root" || fail "no $release chroot"
phase "base unpacked"
copy_source_tree "$source" "$root/src" || fail "cannot copy the source tree $source"
# The unit and e2e tests, in a build of that release's own tools through
# the test preset, warnings as errors. Without the sanitizers: their runs
# are the main test build's; here what differs is the release.
jobs=$(nproc)
log=$(chroot_check "$root" "$archives" bash -c '
  set -e
  root=/src
  . /src/scripts/lib.sh
  ensure_packages "${BUILD_PACKAGES[@]}" "${HARNESS_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
  configure test -DSHAPES_SANITIZE=OFF
  if ! cmake --build --preset test --parallel "$1" --target tests-unit tests-e2e \
    >/src/build/test/build.log 2>&1; then
    grep -m 3 -A 12 "error" /src/build/test/build.log
    exit 1
  fi
  cmake --version | head -n 1
  g++ --version | head -n 1
  dpkg-query -W -f="\${Package} \${Version}\n" freeglut3-dev libgl1-mesa-dri
' versions "$jobs") || fail "the test build failed on $release"
echo "$log" | grep -v "^W: "
phase "tests built"
# The tests of the departures below are run apart, after the others; the
# pattern starts as one that names no test.
left_out='$^'
# What a release's GLUT does otherwise (docs/packaging.md), each as
# "HOW TESTS => WHAT THEY PRINT" (extended regular expressions; TESTS
# matches names from their start): with HOW "fails", every one of those
# tests must fail there, saying so; with "may-fail" (where the departure
# hangs on timing) each either passes or fails saying so. The others pass.
# None of bookworm, trixie and forky departs (docs/packaging.md).
departures=()
for departure in "${departures[@]}"; do
  tests=${departure%% => *}
  left_out+="|${tests#* }"
done

# As many tests at once as there are cores, up to 4: some e2e cases make
# windows of gigabytes, which a small machine cannot have many of at once.
test_jobs=$(( $(nproc) < 4 ? $(nproc) : 4 ))
# Runs the unit and e2e tests whose names match ("only") or do not match
# ("skip") the extended regular expression $2, by their numbers, and prints
# what ctest prints.
run_tests() {
  chroot_check "$root" "$archives" bash -c '
    cd /src/build/test
    ids=$(ctest -N -L "^(unit|e2e)$" | sed -n "s/^ *Test *#\([0-9]*\): /\1 /p" |
      if [ "$1" = skip ]; then grep -Ev -- "^[0-9]+ ($2)"; else grep -E -- "^[0-9]+ ($2)"; fi |
      cut -d" " -f1 | paste -sd, -)
    [ -n "$ids" ] || { echo "no test to run"; exit 1; }
    ctest --output-on-failure --parallel "$3" -I "0,0,0,$ids"
  ' run "$1" "$2" "$test_jobs"
}

log=$(run_tests skip "$left_out") || fail "the unit or e2e tests failed on $release"
echo "$log" | grep -E "tests passed|Total Test time|^(unit|e2e) +="
grep -Eq "^100% tests passed, 0 tests failed out of [1-9]" <<<"$log" ||
  fail "the unit and e2e tests did not all run and pass on $release"
for departure in "${departures[@]}"; do
  how=${departure%% *} tests=${departure%% => *} says=${departure#* => }
  tests=${tests#* }
  log=$(run_tests only "$tests" 2>/dev/null) || true
  total=$(sed -n 's/.* tests failed out of \([0-9]*\)$/\1/p' <<<"$log")
  failed=$(sed -n 's/.*% tests passed, \([0-9]*\) tests failed out of.*/\1/p' <<<"$log")
  [ -n "$total" ] && [ "$total" -gt 0 ] || fail "on $release, no test of $tests ran"
  if [ "$how" = fails ] && [ "$failed" != "$total" ]; then
    fail "on $release, $((total - failed)) of the $total tests $tests pass: is the departure gone?"
  fi
  [ "$(grep -Ec -- "$says" <<<"$log")" -ge "$failed" ] ||
    fail "on $release, the tests $tests do not each fail with '$says'"
  echo "$release departs as written down: $failed of $total tests of $tests"
done
phase "unit and e2e passed"

# Headless, scripts/run saves the first full-screen frame and reports the
# program's exit status.
log=$(chroot_check "$root" "$archives" sh -c 'cd /src && scripts/run') ||
  fail "scripts/run failed on $release"
echo "$log" | grep -v "^W: " | tail -n 3
grep -qx "exit status: exit 0" <<<"$log" || fail "the program did not end with status 0 on $release"
chroot_check "$root" "$archives" /src/build/release/shapes-scene-check /src/build/screenshot.png ||
  fail "the screenshot saved on $release is not the scene"
phase "the first full-screen frame saved is the scene"
