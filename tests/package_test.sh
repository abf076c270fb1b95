#!/usr/bin/env bash
# The installed program and its packages, one check per call:
#   package_test.sh plain SOURCE          configure and build without the test dependencies
#   package_test.sh staged BUILD          cmake --install into a staging tree
#   package_test.sh build SOURCE DIR      scripts/package into DIR/packages
#   package_test.sh metadata DIR VERSION  the Debian package's control fields
#   package_test.sh files DIR VERSION     what the .deb, the .tar.gz and the Windows zip hold
#   package_test.sh install DIR VERSION   dpkg -i, and shapes-demo on PATH
#   package_test.sh remove DIR            dpkg --purge, and the machine as before
set -euo pipefail

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Fails unless the lines of "$1" are exactly those of "$2" ("$3" names them).
same_lines() {
  if [ "$1" != "$2" ]; then
    echo "expected $3:" >&2
    echo "$2" >&2
    echo "actual:" >&2
    echo "$1" >&2
    fail "$3 differ"
  fi
}

# Sets `sudo` to what runs dpkg as root; fails, saying why, where nothing can.
need_dpkg_as_root() {
  command -v dpkg >/dev/null ||
    fail "dpkg is not on this machine, so the Debian package cannot be installed"
  sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    sudo -n true 2>/dev/null ||
      fail "installing with dpkg needs root: run as root or with passwordless sudo"
    sudo=(sudo -n)
  fi
}

# Runs dpkg "$@" as root, waiting while another dpkg or apt holds the lock.
as_root_dpkg() {
  local log deadline=$((SECONDS + 600))
  until log=$("${sudo[@]}" dpkg "$@" 2>&1); do
    if ! grep -q "lock" <<<"$log" || [ $SECONDS -ge $deadline ]; then
      echo "$log" >&2
      fail "dpkg $* failed"
    fi
    sleep 2
  done
}

installed() {
  dpkg-query -W -f='${Status}' shapes-demo 2>/dev/null | grep -q "install ok installed"
}

deb() {
  command -v dpkg >/dev/null || fail "dpkg is not on this machine: there is no Debian package"
  echo "$1/packages/shapes-demo_${2}_$(dpkg --print-architecture).deb"
}

case "$1" in
  plain)
    # As on a machine with only the program's own dependencies: GoogleTest and
    # the harness's libraries hidden from find_package.
    build=$(mktemp -d)
    trap 'rm -rf "$build"' EXIT
    hide=(-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_X11=ON
          -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON)
    missing="libX11, libXtst, libXdamage, libpng, GoogleTest"
    if ! log=$(cmake -S "$2" -B "$build/plain" "${hide[@]}" 2>&1); then
      echo "$log" >&2
      fail "configure failed"
    fi
    grep -Fxq -- "-- Tests and harness left out, missing: $missing" <<<"$log" ||
      { echo "$log" >&2; fail "no one-line note of what is missing"; }
    cmake --build "$build/plain" --parallel >/dev/null || fail "build failed"
    [ -x "$build/plain/shapes-demo" ] || fail "no shapes-demo built"
    tests=$(cd "$build/plain" && ctest -N | sed -n 's/^Total Tests: //p')
    [ "$tests" = 0 ] || fail "$tests tests configured without GoogleTest"
    # What scripts/test passes makes them required.
    if log=$(cmake -S "$2" -B "$build/required" "${hide[@]}" -DSHAPES_REQUIRE_ALL=ON 2>&1); then
      fail "configure with SHAPES_REQUIRE_ALL succeeded without GoogleTest"
    fi
    grep -Fq "Missing $missing" <<<"$log" ||
      { echo "$log" >&2; fail "the failure does not say what is missing"; }
    ;;
  staged)
    # Everything the build makes, tests and harness included, installed under
    # a prefix of its own: only the program arrives, in bin/.
    stage=$(mktemp -d)
    trap 'rm -rf "$stage"' EXIT
    DESTDIR="$stage" cmake --install "$2" --prefix /opt/shapes >/dev/null
    same_lines "$(cd "$stage" && find . -mindepth 1 | sort)" \
      "$(printf '%s\n' ./opt ./opt/shapes ./opt/shapes/bin ./opt/shapes/bin/shapes-demo)" \
      "staged files"
    [ -x "$stage/opt/shapes/bin/shapes-demo" ] || fail "the installed program is not executable"
    ;;
  build)
    "$2/scripts/package" "$3" >/dev/null
    ;;
  metadata)
    file=$(deb "$2" "$3")
    [ -f "$file" ] || fail "no $file"
    field() { dpkg-deb -f "$file" "$1"; }
    [ "$(field Package)" = shapes-demo ] || fail "Package is '$(field Package)'"
    [ "$(field Version)" = "$3" ] || fail "Version is '$(field Version)', not $3"
    [ "$(field Architecture)" = "$(dpkg --print-architecture)" ] ||
      fail "Architecture is '$(field Architecture)'"
    # Each of GLUT, GL and GLU that the program links is named by the package
    # that holds it on this machine.
    depends=$(field Depends)
    program="$2/package/shapes-demo"
    needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
    for soname in libglut.so libGL.so libGLU.so; do
      lib=$(grep -m1 "^$soname\." <<<"$needed") || fail "the program does not link $soname"
      path=$(ldd "$program" | awk -v lib="$lib" '$1 == lib { print $3 }')
      owner=$(dpkg -S "$(realpath "$path")" | cut -d: -f1)
      grep -Eq "(^|[ ,|])$owner( |,|$)" <<<"$depends" ||
        fail "Depends '$depends' does not name $owner, which holds $lib"
    done
    ;;
  files)
    file=$(deb "$2" "$3")
    [ -f "$file" ] || fail "no $file"
    same_lines "$(dpkg-deb -c "$file" | awk '{ print $1, $2, $6 }')" \
      "$(printf '%s\n' "drwxr-xr-x root/root ./usr/" "drwxr-xr-x root/root ./usr/bin/" \
        "-rwxr-xr-x root/root ./usr/bin/shapes-demo")" "files of $file"
    tarball="$2/packages/shapes-demo-$3-Linux.tar.gz"
    same_lines "$(tar -tzf "$tarball")" \
      "$(printf '%s\n' "shapes-demo-$3-Linux/bin/" "shapes-demo-$3-Linux/bin/shapes-demo")" \
      "files of $tarball"
    zip="$2/packages/shapes-demo-$3-win64.zip"
    same_lines "$(cmake -E tar tf "$zip" | sort)" \
      "$(printf '%s\n' "shapes-demo-$3-win64/libglut.dll" "shapes-demo-$3-win64/shapes-demo.exe")" \
      "files of $zip"
    ;;
  install)
    need_dpkg_as_root
    file=$(deb "$2" "$3")
    [ -f "$file" ] || fail "no $file"
    # Leaving the machine as it was means not replacing one installed before;
    # the mark tells the removal that the package is ours to remove.
    ! installed ||
      fail "shapes-demo is installed already; remove it first (dpkg --purge shapes-demo)"
    touch "$2/installed-by-test"
    as_root_dpkg -i "$file"
    installed || fail "dpkg -i did not install shapes-demo"
    program=$(dpkg -L shapes-demo | grep '/bin/shapes-demo$') ||
      fail "the package holds no bin/shapes-demo"
    [ "$(command -v shapes-demo)" = "$program" ] ||
      fail "shapes-demo on PATH is '$(command -v shapes-demo)', not the package's $program"
    echo "$program" >"$2/installed-by-test"
    ;;
  remove)
    if [ ! -f "$2/installed-by-test" ]; then
      echo "shapes-demo was not installed by these tests; left alone"
      exit 0
    fi
    need_dpkg_as_root
    program=$(cat "$2/installed-by-test")
    as_root_dpkg --purge shapes-demo
    rm "$2/installed-by-test"
    ! dpkg-query -W shapes-demo >/dev/null 2>&1 || fail "dpkg still knows shapes-demo"
    [ -z "$program" ] || [ ! -e "$program" ] || fail "$program is still there"
    ;;
  *)
    fail "unknown check $1"
    ;;
esac
