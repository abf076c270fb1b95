#!/usr/bin/env bash
# The installed program and its packages, one check per call:
#   package_test.sh plain SOURCE          configure and build without the test dependencies
#   package_test.sh staged BUILD          cmake --install into a staging tree
#   package_test.sh unset SOURCE          a Debian package made with no maintainer set says so
#   package_test.sh source SOURCE         the source package of a tree with build and npm trees
#   package_test.sh build SOURCE DIR      scripts/package into DIR/packages
#   package_test.sh metadata DIR VERSION  the Debian package's control fields
#   package_test.sh lintian DIR VERSION   lintian -EvIL +pedantic finds nothing
#   package_test.sh files DIR VERSION     what the .deb and the .tar.gz hold
#   package_test.sh t64-names             a package's name in another release, both ways
#   package_test.sh clean RELEASE DIR VERSION CACHE INSTALLED_TEST
#       on a fresh minbase Debian RELEASE (a chroot; base tarball kept in
#       CACHE): apt-get install ./the .deb, then INSTALLED_TEST runs the
#       installed program there, on that release's Xvfb and openbox
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/chroot.sh"
. "$here/check.sh"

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

# The names a package this machine calls $1 may have in another release:
# its own, then the same with Debian 13's "t64" suffix (libraries rebuilt
# for a 64-bit time_t) added, or taken off when it has it.
t64_names() {
  echo "$1"
  if [[ $1 == *t64 ]]; then echo "${1%t64}"; else echo "${1}t64"; fi
}

# The name a release gives the package this machine calls $1: the first of
# t64_names that the release knows (its known names on standard input, one
# a line). Fails when it knows none.
release_name() {
  local known candidate
  known=$(cat)
  for candidate in $(t64_names "$1"); do
    grep -qxF -- "$candidate" <<<"$known" && { echo "$candidate"; return 0; }
  done
  return 1
}

# The Debian package of version $2 (the project's; the package adds its
# Debian revision) in $1/packages.
deb() {
  command -v dpkg >/dev/null || fail "dpkg is not on this machine: there is no Debian package"
  echo "$1/packages/shapes-demo_${2}-1_$(dpkg --print-architecture).deb"
}

# The maintainer the package tests pack with, as a packager sets one: the
# tests' own name at example.org, a domain kept for examples, so that no
# real person or address is named.
TEST_MAINTAINER="shapes-demo package tests <package-tests@example.org>"

case "$1" in
  plain)
    # As on a machine with only the program's own dependencies: GoogleTest and
    # the harness's libraries hidden from find_package.
    build=$(mktemp -d)
    trap 'rm -rf "$build"' EXIT
    # (libX11 is the program's own: it checks -geometry with Xlib.)
    hide=(-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON)
    missing="libpng, GoogleTest"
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
    # a prefix of its own: only the program arrives, in bin/, with its
    # manual page, README and LICENSE; none of the Debian package's files.
    stage=$(mktemp -d)
    trap 'rm -rf "$stage"' EXIT
    DESTDIR="$stage" cmake --install "$2" --prefix /opt/shapes >/dev/null
    same_lines "$(cd "$stage/opt/shapes" && find . -type f | sort)" \
      "$(printf '%s\n' ./bin/shapes-demo ./share/doc/shapes-demo/LICENSE \
        ./share/doc/shapes-demo/README.md ./share/man/man1/shapes-demo.1.gz)" \
      "staged files"
    [ -x "$stage/opt/shapes/bin/shapes-demo" ] || fail "the installed program is not executable"
    # The manual page is one man reads without a warning, naming the version.
    page=$(MANWIDTH=80 man --warnings -l "$stage/opt/shapes/share/man/man1/shapes-demo.1.gz" 2>&1) ||
      fail "man cannot read the manual page"
    ! grep -q "warning" <<<"$page" || { echo "$page" >&2; fail "man warns about the manual page"; }
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$2/CMakeCache.txt")
    grep -q "shapes-demo $version" <<<"$page" || fail "the manual page does not name version $version"
    for section in NAME SYNOPSIS DESCRIPTION KEYS OPTIONS "EXIT STATUS" LIMITS; do
      grep -q "^$section\$" <<<"$page" || fail "the manual page has no $section section"
    done
    ;;
  unset)
    # A package made as it comes, with no maintainer set, says so plainly
    # instead of naming anyone.
    build=$(mktemp -d)
    trap 'rm -rf "$build"' EXIT
    (cd "$2" && cmake --preset package -B "$build" >/dev/null) || fail "configure failed"
    cmake --build "$build" --parallel >/dev/null || fail "build failed"
    (cd "$build" && cpack -G DEB -B "$build/out" >/dev/null) || fail "cpack failed"
    maintainer=$(dpkg-deb -f "$build"/out/shapes-demo_*.deb Maintainer)
    [[ $maintainer == "unset (configure with -DSHAPES_PACKAGE_MAINTAINER="* ]] ||
      fail "Maintainer is '$maintainer', not a plain word that it is unset"
    ;;
  source)
    # The source package of a tree that holds build trees and the browser
    # tests' npm modules has neither, nor version control's files.
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    copy_source_tree "$2" "$work/src" || fail "cannot copy the source tree $2"
    mkdir -p "$work/src/web/node_modules/some-module" "$work/src/build/release" \
      "$work/src/build-clang" "$work/src/.git"
    touch "$work/src/web/node_modules/some-module/index.js" "$work/src/build/release/CMakeCache.txt" \
      "$work/src/build-clang/shapes-demo" "$work/src/.git/config"
    (cd "$work/src" && cmake --preset release -B build/source >/dev/null) || fail "configure failed"
    (cd "$work/src/build/source" && cpack --config CPackSourceConfig.cmake -B "$work/out" \
      >/dev/null) || fail "cpack failed to make the source package"
    files=$(tar -tzf "$work"/out/shapes-demo-*-Source.tar.gz | cut -d/ -f2- | grep -v '/$' | sort)
    same_lines "$files" "$(cd "$work/src" && find . -path ./build -prune -o -path ./build-clang -prune \
      -o -path ./.git -prune -o -path ./web/node_modules -prune -o -type f -print | cut -c3- | sort)" \
      "files of the source package"
    ;;
  build)
    SHAPES_PACKAGE_MAINTAINER="$TEST_MAINTAINER" "$2/scripts/package" "$3" >/dev/null
    ;;
  metadata)
    file=$(deb "$2" "$3")
    [ -f "$file" ] || fail "no $file"
    field() { dpkg-deb -f "$file" "$1"; }
    [ "$(field Package)" = shapes-demo ] || fail "Package is '$(field Package)'"
    [ "$(field Version)" = "$3-1" ] || fail "Version is '$(field Version)', not $3-1"
    [ "$(field Maintainer)" = "$TEST_MAINTAINER" ] ||
      fail "Maintainer is '$(field Maintainer)', not the packager's '$TEST_MAINTAINER'"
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
  lintian)
    # Debian's checks at their strictest: any error, warning, info,
    # pedantic or experimental tag fails, and so would one the package
    # overrode (it overrides none).
    file=$(deb "$2" "$3")
    [ -f "$file" ] || fail "no $file"
    status=0
    report=$(lintian -EvIL +pedantic --show-overrides "$file" 2>&1) || status=$?
    echo "$report"
    # 0: nothing found; 1: tags found. Anything else: lintian could not check.
    [ $status -le 1 ] || fail "lintian could not check $file (status $status)"
    if grep -E '^[EWIPX]: ' <<<"$report" >&2; then
      fail "lintian finds the tags above in $file"
    fi
    ;;
  files)
    file=$(deb "$2" "$3")
    [ -f "$file" ] || fail "no $file"
    same_lines "$(dpkg-deb -c "$file" | awk '$1 !~ /^d/ { print $1, $2, $6 }')" \
      "$(printf '%s\n' "-rwxr-xr-x root/root ./usr/bin/shapes-demo" \
        "-rw-r--r-- root/root ./usr/share/doc/shapes-demo/README.md" \
        "-rw-r--r-- root/root ./usr/share/doc/shapes-demo/changelog.Debian.gz" \
        "-rw-r--r-- root/root ./usr/share/doc/shapes-demo/changelog.gz" \
        "-rw-r--r-- root/root ./usr/share/doc/shapes-demo/copyright" \
        "-rw-r--r-- root/root ./usr/share/man/man1/shapes-demo.1.gz")" "files of $file"
    # The Debian changelog's newest entry is this version's.
    newest=$(dpkg-deb --fsys-tarfile "$file" |
      tar -xO ./usr/share/doc/shapes-demo/changelog.Debian.gz | gzip -d | head -n 1)
    [[ $newest == "shapes-demo ($3-1) "* ]] || fail "the Debian changelog begins '$newest'"
    tarball="$2/packages/shapes-demo-$3-Linux.tar.gz"
    top="shapes-demo-$3-Linux"
    same_lines "$(tar -tzf "$tarball" | grep -v '/$' | sort)" \
      "$(printf '%s\n' "$top/bin/shapes-demo" "$top/share/doc/shapes-demo/LICENSE" \
        "$top/share/doc/shapes-demo/README.md" "$top/share/man/man1/shapes-demo.1.gz")" \
      "files of $tarball"
    ;;
  clean)
    # As a user on a new machine: a fresh minbase system of the release,
    # `apt-get install ./shapes-demo_*.deb` there, and the installed
    # program's core case on that release's own Xvfb and openbox. The
    # harness comes from this build; its libraries are installed by the
    # names this machine's packages have in that release (release_name).
    release=$2
    file=$(deb "$3" "$4")
    cache=$5
    installed_test=$6
    [ -f "$file" ] || fail "no $file"
    root=$(mktemp -d "${TMPDIR:-/tmp}/shapes-$release.XXXXXX")
    trap 'chroot_remove "$root"' EXIT
    archives="$cache/archives-$release-package"
    start=$SECONDS
    chroot_make "$release" "$cache" "$root" || fail "no $release chroot"
    echo "$release base unpacked in $((SECONDS - start)) s"
    cp "$file" "$root/tmp/"
    in_chroot() { chroot_check "$root" "$archives" "$@"; }
    in_chroot apt-get update -q >/dev/null
    installed=$(in_chroot apt-get install -y -q "/tmp/$(basename "$file")")
    grep -E '^[0-9]+ upgraded, [0-9]+ newly installed' <<<"$installed" || true
    status=$(in_chroot dpkg-query -W -f='${Status}' shapes-demo)
    [ "$status" = "install ok installed" ] || fail "shapes-demo is '$status' in the $release chroot"
    same_lines "$(in_chroot sh -c 'command -v shapes-demo; ls /usr/share/man/man1/shapes-demo.1.gz')" \
      "$(printf '%s\n' /usr/bin/shapes-demo /usr/share/man/man1/shapes-demo.1.gz)" \
      "the installed program and manual page"
    echo "installed in $((SECONDS - start)) s"
    libraries=()
    for lib in $(ldd "$installed_test" | awk '$3 ~ /^\// { print $3 }'); do
      owner=$(dpkg -S "$(realpath "$lib")" 2>/dev/null | cut -d: -f1) || continue
      libraries+=("$owner")
    done
    candidates=()
    for owner in "${libraries[@]}"; do
      mapfile -t -O ${#candidates[@]} candidates < <(t64_names "$owner")
    done
    known=$(in_chroot sh -c 'for p in "$@"; do
        apt-cache show "$p" >/dev/null 2>&1 && echo "$p" || true
      done' known "${candidates[@]}")
    names=()
    for owner in "${libraries[@]}"; do
      names+=("$(release_name "$owner" <<<"$known")") || fail "$release has no package $owner"
    done
    in_chroot apt-get install -y -q --no-install-recommends xvfb openbox "${names[@]}" >/dev/null
    mkdir -p "$root/opt/tests"
    cp "$installed_test" "$root/opt/tests/"
    # The tests' settings from ctest's environment go in with them.
    mapfile -t settings < <(env | grep -E '^(SHAPES_[A-Z_]*|ASAN_OPTIONS|UBSAN_OPTIONS)=' || true)
    if ! chroot_run "$root" "$archives" env "${settings[@]}" \
      "/opt/tests/$(basename "$installed_test")" >"$root/tmp/test.log" 2>&1; then
      cat "$root/tmp/test.log" >&2
      fail "the installed program's case failed on $release"
    fi
    cat "$root/tmp/test.log"
    grep -q '^\[  PASSED  \] 1 test\.$' "$root/tmp/test.log" ||
      fail "not exactly one case passed on $release"
    echo "$release done in $((SECONDS - start)) s"
    ;;
  t64-names)
    # release_name, both ways across Debian 13's t64 renames: "HOST KNOWN
    # => NAME", KNOWN the release's names (comma-separated), NAME what the
    # release is asked for ("none": it has no name for it).
    for row in \
      "libpng16-16 libpng16-16t64 => libpng16-16t64" \
      "libpng16-16t64 libpng16-16 => libpng16-16" \
      "libx11-6 libx11-6,libx11-6t64 => libx11-6" \
      "libpng16-16t64 libpng16-16,libpng16-16t64 => libpng16-16t64" \
      "libgtest-dev libgtest-dev => libgtest-dev" \
      "libpng16-16t64 libpng-dev => none"; do
      host=${row%% *} known=${row#* } expected=${row##* => }
      known=${known%% => *}
      actual=$(release_name "$host" <<<"${known//,/$'\n'}") || actual=none
      [ "$actual" = "$expected" ] || fail "$row: asked for $actual"
    done
    ;;
  *)
    fail "unknown check $1"
    ;;
esac
