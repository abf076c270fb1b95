#!/usr/bin/env bash
# The program built from source on a fresh Debian system, as a user of that
# release would build it:
#   distros_test.sh RELEASE SOURCE CACHE
# In a minbase chroot of RELEASE (bullseye, bookworm, trixie; its base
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
# The unit and e2e tests, in a build of that release's own tools,
# configured by hand as docs/packaging.md tells for a CMake of any version
# the project takes. Without the sanitizers: their runs are the main test
# build's; here what differs is the release.
jobs=$(nproc)
chroot_check bash -c '
  set -e
  root=/src
  . /src/scripts/lib.sh
  ensure_packages "${BUILD_PACKAGES[@]}" "${HARNESS_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
  cmake -S /src -B /src/build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSHAPES_WERROR=ON \
    -DSHAPES_REQUIRE_ALL=ON >/dev/null
  if ! cmake --build /src/build/test --parallel "$1" --target tests-unit tests-e2e \
    >/src/build/test/build.log 2>&1; then
    grep -m 3 -A 12 "error" /src/build/test/build.log
    exit 1
  fi
  cmake --version | head -n 1
  g++ --version | head -n 1
  dpkg-query -W -f="\${Package} \${Version}\n" freeglut3-dev libgl1-mesa-dri
' versions "$jobs" || fail "the test build failed on $release"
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
# Debian 11's freeglut 2.8.1 does not always carry out glutReshapeWindow:
# after the window manager has resized the window, Down moves it to
# (25, 25) and leaves its size, and the tests' in-process window often does
# not take a size it is given. Mesa 20.3's llvmpipe crashes on the largest
# window that the program lets -geometry ask for, which later Mesas draw.
departures=()
case $release in
  bullseye)
    departures=(
      "may-fail Sizes/FrameTest\.ShapesAreWhereTheProjectionPutsThem/ => GLUT did not reach"
      "fails Linux/CoreTest\.EachStepEndsAsAPersonExpects/Linux_(MovedAndResizedThenDown|WideAndTallKeepTheirProportions)( |#|\$) => never 500x500\+25\+25"
      "fails Geometries/CommandLineTest\.EndsAsAUserExpects/LargestSquare( |#|\$) => Which is: \"signal 11\""
    )
    ;;
esac
for departure in "${departures[@]}"; do
  tests=${departure%% => *}
  left_out+="|${tests#* }"
done

# As many tests at once as there are cores, up to 4: some e2e cases make
# windows of gigabytes, which a small machine cannot have many of at once.
test_jobs=$(( $(nproc) < 4 ? $(nproc) : 4 ))
# Runs the unit and e2e tests whose names match ("only") or do not match
# ("skip") the extended regular expression $2, by their numbers, which
# every CMake's ctest takes.
run_tests() {
  chroot_check bash -c '
    cd /src/build/test
    ids=$(ctest -N -L "^(unit|e2e)$" | sed -n "s/^ *Test *#\([0-9]*\): /\1 /p" |
      if [ "$1" = skip ]; then grep -Ev -- "^[0-9]+ ($2)"; else grep -E -- "^[0-9]+ ($2)"; fi |
      cut -d" " -f1 | paste -sd, -)
    [ -n "$ids" ] || { echo "no test to run"; exit 1; }
    ctest --output-on-failure --parallel "$3" -I "0,0,0,$ids"
  ' run "$1" "$2" "$test_jobs"
}

run_tests skip "$left_out" || fail "the unit or e2e tests failed on $release"
echo "$log" | grep -E "tests passed|Total Test time|^(unit|e2e) +="
grep -Eq "^100% tests passed, 0 tests failed out of [1-9]" <<<"$log" ||
  fail "the unit and e2e tests did not all run and pass on $release"
for departure in "${departures[@]}"; do
  how=${departure%% *} tests=${departure%% => *} says=${departure#* => }
  tests=${tests#* }
  run_tests only "$tests" 2>/dev/null || true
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
# program's exit status. It configures through CMakePresets.json, which
# needs CMake 3.21: with a release's older CMake (Debian 11's 3.18, whose
# backports are no longer served) it stops at once, and the same build and
# snapshot are made by hand, as docs/packaging.md tells.
chroot_check cmake --version
cmake_version=$(sed -n 's/^cmake version //p' <<<"$log")
if [ "$(printf '%s\n' 3.21 "$cmake_version" | sort -V | head -n 1)" = 3.21 ]; then
  chroot_check sh -c 'cd /src && scripts/run' || fail "scripts/run failed on $release"
else
  ! chroot_check sh -c 'cd /src && scripts/run' 2>/dev/null ||
    fail "scripts/run ran with CMake $cmake_version on $release: are the presets gone?"
  grep -Fq "cannot read CMakePresets.json, which needs CMake 3.21" <<<"$log" ||
    fail "scripts/run with CMake $cmake_version failed otherwise than for the presets: $log"
  echo "$release: scripts/run needs presets, which CMake $cmake_version lacks; built by hand"
  chroot_check sh -c 'cd /src &&
    cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
      -DSHAPES_HARNESS=ON >/dev/null &&
    cmake --build build/release --parallel >/dev/null &&
    build/release/shapes-snapshot build/screenshot.png build/release/shapes-demo' ||
    fail "the Release build and its snapshot failed on $release"
fi
echo "$log" | grep -v "^W: " | tail -n 3
grep -qx "exit status: exit 0" <<<"$log" || fail "the program did not end with status 0 on $release"
chroot_check /src/build/release/shapes-scene-check /src/build/screenshot.png ||
  fail "the screenshot saved on $release is not the scene"
phase "the first full-screen frame saved is the scene"
