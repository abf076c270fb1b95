#!/usr/bin/env bash
# The installed program and its packages, one check per call:
#   package_test.sh plain SOURCE          configure and build without the test dependencies
#   package_test.sh staged BUILD          cmake --install into a staging tree
#   package_test.sh unset SOURCE          a Debian package made with no maintainer set says so
#   package_test.sh maintainer SOURCE     the maintainer taken from DEBFULLNAME/DEBEMAIL, NAME/EMAIL
#   package_test.sh source SOURCE         the source package of a tree with build and npm trees
#   package_test.sh spaced SOURCE VERSION scripts/package into a folder whose path has spaces
#   package_test.sh build SOURCE DIR [ARCH]      scripts/package into DIR/packages
#   package_test.sh metadata DIR VERSION [ARCH]  the Debian package's control fields
#   package_test.sh lintian DIR VERSION [ARCH]   lintian -EvIL +pedantic finds nothing
#   package_test.sh files DIR VERSION [ARCH]     what the .deb and the .tar.gz hold
#   package_test.sh clean RELEASE DIR VERSION CACHE INSTALLED_TEST
#       the package's own tests (packaging/debian/tests), run by autopkgtest
#       against the .deb in a fresh minbase Debian RELEASE (its base kept
#       in CACHE), INSTALLED_TEST in their test-only package: the installed
#       program on that release's Xvfb and openbox, as it is and from its
#       desktop entry, and its files in place
#   package_test.sh desktop BUILD ICON_CHECK
#       the desktop entry, metainfo and icons cmake --install installs
#   package_test.sh emulated RELEASE ARCH DIR VERSION CACHE SOURCE
#       the same for the cross-built package of ARCH, in a fresh minbase
#       Debian RELEASE of ARCH run through qemu-user-static and binfmt_misc,
#       the test-only package holding the harness's shapes-snapshot and
#       shapes-scene-check cross-built from SOURCE
# ARCH is a Debian architecture, this machine's own when not given; the
# packages of another are scripts/package --arch's, built in DIR/package-ARCH.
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

# The Debian package of version $2 (the project's; the package adds its
# Debian revision) and architecture $3 in $1/packages.
deb() {
  echo "$1/packages/shapes-demo_${2}-1_$3.deb"
}

# The build of architecture $2 that scripts/package made in $1.
package_build() {
  if [ "$2" = "$(dpkg --print-architecture)" ]; then echo "$1/package"; else echo "$1/package-$2"; fi
}

# The desktop application's files under the share folder $1, one a line:
# the entry, the icons at their fixed sizes and scalable, the metainfo.
APP_ID=org.example.shapesdemo
ICON_SIZES="16 24 32 48 64 128 256"
desktop_files() {
  echo "$1/applications/$APP_ID.desktop"
  for size in $ICON_SIZES; do echo "$1/icons/hicolor/${size}x$size/apps/shapes-demo.png"; done
  echo "$1/icons/hicolor/scalable/apps/shapes-demo.svg"
  echo "$1/metainfo/$APP_ID.metainfo.xml"
}

# The maintainer the package tests pack with, as a packager sets one: the
# tests' own name at example.org, a domain kept for examples, so that no
# real person or address is named.
TEST_MAINTAINER="shapes-demo package tests <package-tests@example.org>"

# Makes the test-only package shapes-demo-tests of version $3 and the
# Debian architecture $2 in the new folder $1, holding the programs $4...
# in /usr/libexec/shapes-demo-tests, where the package's tests run them;
# its Depends are dpkg-shlibdeps' for them, as the program's package's are.
# Prints its path.
tests_package() {
  local dir=$1 arch=$2 version=$3
  shift 3
  local tree="$dir/tree" depends
  mkdir -p "$tree/DEBIAN" "$tree/usr/libexec/shapes-demo-tests" "$dir/debian"
  install -m 755 "$@" "$tree/usr/libexec/shapes-demo-tests/" || fail "cannot put $* in the test-only package"
  # dpkg-shlibdeps reads the package's name from a control file.
  printf '%s\n' "Source: shapes-demo-tests" "" "Package: shapes-demo-tests" "Architecture: any" \
    >"$dir/debian/control"
  depends=$(cd "$dir" && DEB_HOST_ARCH=$arch dpkg-shlibdeps -O -e \
    "$tree"/usr/libexec/shapes-demo-tests/*) || fail "dpkg-shlibdeps cannot read $*"
  depends=${depends#shlibs:Depends=}
  printf '%s\n' "Package: shapes-demo-tests" "Version: $version" "Architecture: $arch" \
    "Maintainer: $TEST_MAINTAINER" "Depends: $depends" \
    "Description: the harness's programs that shapes-demo's package tests run" \
    " Used by the tests in debian/tests alone." >"$tree/DEBIAN/control"
  dpkg-deb --root-owner-group -Zgzip --build "$tree" "$dir/shapes-demo-tests_${version}_$arch.deb" \
    >/dev/null || fail "dpkg-deb cannot make the test-only package"
  echo "$dir/shapes-demo-tests_${version}_$arch.deb"
}

# Runs the package's tests (packaging/debian/tests) with autopkgtest against
# the .deb $3 of the Debian architecture $2, in a fresh minbase Debian $1
# of that architecture (autopkgtest-virt-unshare on its base, chroot_base
# in the cache folder $4, whose package cache serves its packages), the
# programs $5... in the test-only package. Fails unless each test passed,
# but for those whose Architecture field leaves out $2.
package_tests() {
  local release=$1 arch=$2 file=$3 cache=$4
  shift 4
  local base proxy status=0
  # (autopkgtest has no question that it answers with status 0: its usage
  # ends with 20.)
  command -v autopkgtest >/dev/null || fail "autopkgtest is not installed"
  # autopkgtest-virt-unshare maps the testbed's users to the caller's
  # subordinate ids, which root has none of on a new machine.
  if ! grep -q "^$(id -un):" /etc/subuid 2>/dev/null || ! grep -q "^$(id -un):" /etc/subgid; then
    echo "giving $(id -un) the subordinate ids 100000-165535 that autopkgtest-virt-unshare maps"
    (flock 9 && { grep -q "^$(id -un):" /etc/subuid 2>/dev/null ||
      usermod --add-subuids 100000-165535 --add-subgids 100000-165535 "$(id -un)"; }) \
      9>"$cache/subordinate-ids.lock" || fail "cannot give $(id -un) subordinate ids"
  fi
  base=$(chroot_base "$release" "$cache" "$arch") && proxy=$(chroot_proxy "$cache") ||
    fail "no $release $arch base"
  work=$(mktemp -d "${TMPDIR:-/tmp}/shapes-tests-$release-$arch.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/source/debian"
  cp -r "$here/../packaging/debian/tests" "$work/source/debian/"
  local tests_deb
  tests_deb=$(tests_package "$work/tests-package" "$arch" "$(dpkg-deb -f "$file" Version)" "$@")
  # The tests' settings from ctest's environment go in with them.
  local settings=()
  mapfile -t settings < <(env | grep -E '^(SHAPES_[A-Z_]*|ASAN_OPTIONS|UBSAN_OPTIONS)=' |
    sed 's/^/--env=/' || true)
  # The system's apt gets every package through the package cache, and
  # dpkg does not sync each file it unpacks (chroot_make says why). The
  # base's packages are brought up to date first (--apt-upgrade), so that
  # a base of a week ago tests what the archive serves now.
  local setup="printf '%s\n' 'Acquire::http::Proxy \"$proxy\";' \
    'DPkg::Options:: \"--force-unsafe-io\";' >/etc/apt/apt.conf.d/90shapes-tests"
  autopkgtest --output-dir "$work/out" --setup-commands "$setup" --apt-upgrade "${settings[@]}" \
    "$file" "$tests_deb" "$work/source/" -- unshare --tarball "$base" \
    --prefix "${TMPDIR:-/tmp}/shapes-testbed-$release-$arch." || status=$?
  echo "autopkgtest ended with status $status; its summary:"
  cat "$work/out/summary" 2>/dev/null || fail "autopkgtest wrote no summary"
  # What each test that did not pass printed, from autopkgtest's output.
  local name verdict reason
  while read -r name verdict reason; do
    [ "$verdict" = PASS ] || [ "$verdict" = SKIP ] || {
      echo "$name printed:" >&2
      tail -n 30 "$work/out/$name-stdout" "$work/out/$name-stderr" >&2 2>/dev/null || true
    }
  done <"$work/out/summary"
  # 0: every test passed; 2: some were skipped.
  [ $status -eq 0 ] || [ $status -eq 2 ] || fail "autopkgtest: the tests failed on $release $arch"
  while read -r name verdict reason; do
    case $verdict in
      PASS) ;;
      SKIP) [[ $reason == *"architecture"* ]] || fail "$name was skipped on $release $arch: $reason" ;;
      *) fail "$name: $verdict $reason" ;;
    esac
  done <"$work/out/summary"
  grep -q " PASS" "$work/out/summary" || fail "no test passed on $release $arch"
}

command -v dpkg >/dev/null || fail "dpkg is not on this machine: there is no Debian package"
native=$(dpkg --print-architecture)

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
    # manual page, README and LICENSE, its desktop entry, metainfo and
    # icons; none of the Debian package's files.
    stage=$(mktemp -d)
    trap 'rm -rf "$stage"' EXIT
    DESTDIR="$stage" cmake --install "$2" --prefix /opt/shapes >/dev/null
    same_lines "$(cd "$stage/opt/shapes" && find . -type f | sort)" \
      "$(printf '%s\n' ./bin/shapes-demo ./share/doc/shapes-demo/LICENSE \
        ./share/doc/shapes-demo/README.md ./share/doc/shapes-demo/examples/shapes-kiosk.service \
        $(desktop_files ./share) \
        ./share/man/man1/shapes-demo.1.gz | sort)" \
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
  desktop)
    # The desktop application as installed: an entry and metainfo that
    # Freedesktop's and AppStream's validators pass without a word (AppStream
    # offline: the screenshot's page is not fetched), the entry's class the
    # one the program gives its window, and each PNG icon the program's icon
    # at its size.
    stage=$(mktemp -d)
    trap 'rm -rf "$stage"' EXIT
    DESTDIR="$stage" cmake --install "$2" --prefix /usr >/dev/null
    share="$stage/usr/share"
    entry="$share/applications/$APP_ID.desktop"
    validate=$(tool desktop-file-validate)
    appstreamcli=$(tool appstreamcli)
    report=$("$validate" "$entry" 2>&1) || { echo "$report" >&2; fail "desktop-file-validate fails"; }
    [ -z "$report" ] || { echo "$report" >&2; fail "desktop-file-validate has something to say"; }
    report=$("$appstreamcli" validate --pedantic --no-net "$share/metainfo/$APP_ID.metainfo.xml" 2>&1) ||
      { echo "$report" >&2; fail "appstreamcli validate fails"; }
    grep -Eq '^[EWIP]: ' <<<"$report" && { echo "$report" >&2; fail "appstreamcli has something to say"; }
    [ "$(sed -n 's/^StartupWMClass=//p' "$entry")" = "$SHAPES_EXPECTED_WM_CLASS" ] ||
      fail "StartupWMClass is not '$SHAPES_EXPECTED_WM_CLASS', the window's class"
    [ "$(sed -n 's/^Icon=//p' "$entry")" = shapes-demo ] || fail "the entry's Icon is not shapes-demo"
    for size in $ICON_SIZES; do
      "$3" --size "${size}x$size" "$share/icons/hicolor/${size}x$size/apps/shapes-demo.png" ||
        fail "the ${size}x$size icon is not the program's"
    done
    ;;
  unset)
    # A package made as the README makes it, with no maintainer anywhere,
    # says so plainly instead of naming anyone; its changelog's trailers
    # stay well-formed, so lintian's one complaint is the contact.
    lintian=$(tool lintian)
    tar=$(tool gnu-tar)
    gzip=$(tool gzip)
    out=$(mktemp -d)
    trap 'rm -rf "$out"' EXIT
    env -u SHAPES_PACKAGE_MAINTAINER -u DEBFULLNAME -u DEBEMAIL -u NAME -u EMAIL \
      "$2/scripts/package" "$out" >/dev/null || fail "scripts/package failed"
    file=$(ls "$out"/packages/shapes-demo_*.deb)
    maintainer=$(dpkg-deb -f "$file" Maintainer)
    [[ $maintainer == "unset (configure with -DSHAPES_PACKAGE_MAINTAINER="* ]] ||
      fail "Maintainer is '$maintainer', not a plain word that it is unset"
    dpkg-deb --fsys-tarfile "$file" | "$tar" -xO ./usr/share/doc/shapes-demo/changelog.Debian.gz |
      "$gzip" -d >"$out/changelog"
    report=$(dpkg-parsechangelog -l "$out/changelog" --all 2>&1 >/dev/null)
    [ -z "$report" ] || { echo "$report" >&2; fail "dpkg-parsechangelog finds the changelog malformed"; }
    # lintian ends with status 2 on an error tag, which this one is.
    report=$("$lintian" -EvIL +pedantic "$file" 2>&1) || true
    echo "$report"
    tags=$(sed -n 's/^[EWIPX]: [^ ]*: \([^ ]*\).*/\1/p' <<<"$report" | sort -u)
    [ "$tags" = malformed-contact ] || fail "lintian's tags are '$(echo $tags)', not malformed-contact alone"
    ;;
  maintainer)
    # Without SHAPES_PACKAGE_MAINTAINER the maintainer comes from the
    # environment as Debian's tools take it: DEBFULLNAME, else NAME, and
    # DEBEMAIL, else EMAIL (which may hold "Name <address>"); it signs the
    # changelog too.
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    n=0
    while IFS='|' read -r settings expected; do
      n=$((n + 1))
      # shellcheck disable=SC2086 # the settings are words by design
      env -u SHAPES_PACKAGE_MAINTAINER -u DEBFULLNAME -u DEBEMAIL -u NAME -u EMAIL $settings \
        cmake -S "$2" -B "$work/$n" -DBUILD_TESTING=OFF -DSHAPES_HARNESS=OFF >/dev/null ||
        fail "configure failed with $settings"
      actual=$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_MAINTAINER "\(.*\)")$/\1/p' "$work/$n/CPackConfig.cmake")
      [ "$actual" = "$expected" ] || fail "with $settings the maintainer is '$actual', not '$expected'"
      signer=$(sed -n 's/^ -- \(.*\)  [A-Z][a-z][a-z], .*/\1/p' "$work/$n/debian/changelog.Debian" | sort -u)
      [ "$signer" = "$expected" ] || fail "with $settings the changelog is signed '$signer'"
    done <<EOF
DEBFULLNAME=Deb_Packager DEBEMAIL=deb@example.org|Deb_Packager <deb@example.org>
NAME=Plain_Packager EMAIL=plain@example.org|Plain_Packager <plain@example.org>
DEBFULLNAME=Deb_Packager NAME=Plain_Packager DEBEMAIL=deb@example.org EMAIL=plain@example.org|Deb_Packager <deb@example.org>
DEBEMAIL=Mail_Packager<mail@example.org>|Mail_Packager <mail@example.org>
EOF
    ;;
  source)
    # The source package of a tree that holds build trees and the browser
    # tests' npm modules has neither, nor version control's files; it adds
    # SOURCE_DATE_EPOCH, the time its build used. The tree sits in a folder
    # whose name is a build tree's, and is a git checkout of its own (one
    # that git reads: release.cmake refuses one it cannot).
    tar=$(tool gnu-tar)
    git=$(tool git)
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    src="$work/build-area/src"
    copy_source_tree "$2" "$src" || fail "cannot copy the source tree $2"
    (cd "$src" && "$git" init -q && "$git" add -A &&
      "$git" -c user.name=tests -c user.email=tests@example.org commit -qm "the tree") ||
      fail "cannot make $src a git checkout"
    mkdir -p "$src/web/node_modules/some-module" "$src/build/release" "$src/build-clang"
    touch "$src/web/node_modules/some-module/index.js" "$src/build/release/CMakeCache.txt" \
      "$src/build-clang/shapes-demo"
    (cd "$src" && cmake --preset release -B build/source >/dev/null) || fail "configure failed"
    (cd "$src/build/source" && cpack --config CPackSourceConfig.cmake -B "$work/out" \
      >/dev/null) || fail "cpack failed to make the source package"
    files=$("$tar" -tzf "$work"/out/shapes-demo-*-Source.tar.gz | cut -d/ -f2- | grep -v '/$' | sort)
    same_lines "$files" "$({ echo SOURCE_DATE_EPOCH; cd "$src" && find . -path ./build -prune \
      -o -path ./build-clang -prune -o -path ./.git -prune -o -path ./web/node_modules -prune \
      -o -type f -print | cut -c3-; } | sort)" "files of the source package"
    recorded=$("$tar" -xzOf "$work"/out/shapes-demo-*-Source.tar.gz --wildcards '*/SOURCE_DATE_EPOCH')
    used=$(cd "$src" && cmake -P packaging/release.cmake)
    [ "$recorded" = "$used" ] || fail "the source package records $recorded, its build used $used"
    ;;
  spaced)
    # Every package scripts/package makes arrives, and only they, where the
    # folder's path has spaces in it.
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    dir="$work/a folder/with spaces"
    out=$("$2/scripts/package" "$dir") || fail "scripts/package failed into '$dir'"
    made=$(cd "$dir/packages" && ls | sort)
    same_lines "$made" "$(printf '%s\n' "shapes-demo-$3-Linux.tar.gz" "shapes-demo_$3-1_$native.deb")" \
      "packages in '$dir/packages'"
    same_lines "$(sort <<<"$out")" "$(sed "s|^|$dir/packages/|" <<<"$made")" \
      "the paths scripts/package prints"
    ;;
  build)
    SHAPES_PACKAGE_MAINTAINER="$TEST_MAINTAINER" "$2/scripts/package" --arch "${4:-$native}" "$3" \
      >/dev/null
    ;;
  metadata)
    arch=${4:-$native}
    file=$(deb "$2" "$3" "$arch")
    [ -f "$file" ] || fail "no $file"
    field() { dpkg-deb -f "$file" "$1"; }
    [ "$(field Package)" = shapes-demo ] || fail "Package is '$(field Package)'"
    [ "$(field Version)" = "$3-1" ] || fail "Version is '$(field Version)', not $3-1"
    [ "$(field Maintainer)" = "$TEST_MAINTAINER" ] ||
      fail "Maintainer is '$(field Maintainer)', not the packager's '$TEST_MAINTAINER'"
    [ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)', not $arch"
    # Each of GLUT, GL and GLU that the program links is named by the package
    # of the program's architecture that holds it on this machine.
    depends=$(field Depends)
    program="$(package_build "$2" "$arch")/shapes-demo"
    needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
    triplet=$(dpkg-architecture -a "$arch" -qDEB_HOST_MULTIARCH 2>/dev/null)
    for soname in libglut.so libGL.so libGLU.so; do
      lib=$(grep -m1 "^$soname\." <<<"$needed") || fail "the program does not link $soname"
      owner=$(dpkg -S "*/$triplet/$lib" | head -n 1)
      [[ $owner == *":$arch: "* ]] || fail "$lib is held by '$owner', not by a package of $arch"
      owner=${owner%%:*}
      grep -Eq "(^|[ ,|])$owner( |,|$)" <<<"$depends" ||
        fail "Depends '$depends' does not name $owner, which holds $lib"
    done
    ;;
  lintian)
    # Debian's checks at their strictest: any error, warning, info,
    # pedantic or experimental tag fails, and so would one the package
    # overrode (it overrides none).
    lintian=$(tool lintian)
    file=$(deb "$2" "$3" "${4:-$native}")
    [ -f "$file" ] || fail "no $file"
    status=0
    report=$("$lintian" -EvIL +pedantic --show-overrides "$file" 2>&1) || status=$?
    echo "$report"
    # 0: nothing found; 1: tags found. Anything else: lintian could not check.
    [ $status -le 1 ] || fail "lintian could not check $file (status $status)"
    if grep -E '^[EWIPX]: ' <<<"$report" >&2; then
      fail "lintian finds the tags above in $file"
    fi
    ;;
  files)
    tar=$(tool gnu-tar)
    gzip=$(tool gzip)
    arch=${4:-$native}
    file=$(deb "$2" "$3" "$arch")
    [ -f "$file" ] || fail "no $file"
    same_lines "$(dpkg-deb -c "$file" | awk '$1 !~ /^d/ { print $1, $2, $6 }' | sort -k3)" \
      "$({ printf '%s\n' "-rwxr-xr-x root/root ./usr/bin/shapes-demo" \
        "-rw-r--r-- root/root ./usr/share/doc/shapes-demo/README.md" \
        "-rw-r--r-- root/root ./usr/share/doc/shapes-demo/changelog.Debian.gz" \
        "-rw-r--r-- root/root ./usr/share/doc/shapes-demo/changelog.gz" \
        "-rw-r--r-- root/root ./usr/share/doc/shapes-demo/copyright" \
        "-rw-r--r-- root/root ./usr/share/doc/shapes-demo/examples/shapes-kiosk.service" \
        "-rw-r--r-- root/root ./usr/share/man/man1/shapes-demo.1.gz"
        desktop_files ./usr/share | sed 's|^|-rw-r--r-- root/root |'; } | sort -k3)" "files of $file"
    # The Debian changelog's newest entry is this version's.
    newest=$(dpkg-deb --fsys-tarfile "$file" |
      "$tar" -xO ./usr/share/doc/shapes-demo/changelog.Debian.gz | "$gzip" -d | head -n 1)
    [[ $newest == "shapes-demo ($3-1) "* ]] || fail "the Debian changelog begins '$newest'"
    # Another architecture's tarball names it.
    top="shapes-demo-$3-Linux"
    [ "$arch" = "$native" ] || top="$top-$arch"
    tarball="$2/packages/$top.tar.gz"
    same_lines "$("$tar" -tzf "$tarball" | grep -v '/$' | sort)" \
      "$(printf '%s\n' "$top/bin/shapes-demo" "$top/share/doc/shapes-demo/LICENSE" \
        "$top/share/doc/shapes-demo/README.md" \
        "$top/share/doc/shapes-demo/examples/shapes-kiosk.service" $(desktop_files "$top/share") \
        "$top/share/man/man1/shapes-demo.1.gz" | sort)" \
      "files of $tarball"
    ;;
  clean)
    # As a user on a new machine, as Debian proves its packages: the
    # package's tests run by autopkgtest, the installed program's core case
    # and start from its entry among them (INSTALLED_TEST).
    release=$2 cache=$5 installed_test=$6
    file=$(deb "$3" "$4" "$native")
    [ -f "$file" ] || fail "no $file"
    package_tests "$release" "$native" "$file" "$cache" "$installed_test"
    ;;
  emulated)
    # As a user on a new ARM board: the package's tests run by autopkgtest,
    # all of them run through qemu; the harness's commands, cross-built
    # for the architecture, drive the installed program and judge its frame.
    release=$2 arch=$3 dir=$4 version=$5 cache=$6 source=$7
    file=$(deb "$dir" "$version" "$arch")
    [ -f "$file" ] || fail "no $file"
    reason=$(chroot_binfmt "$arch" 2>&1) || fail "$reason"
    start=$SECONDS
    harness="$dir/harness-$arch"
    if ! log=$(cd "$source" && cmake --preset "$arch" -B "$harness" -DSHAPES_HARNESS=ON \
      -DSHAPES_REQUIRE_ALL=ON 2>&1 &&
      cmake --build "$harness" --target shapes-snapshot shapes-scene-check --parallel 2>&1); then
      echo "$log" | tail -n 40 >&2
      fail "the harness does not cross-build for $arch"
    fi
    echo "harness built for $arch in $((SECONDS - start)) s"
    package_tests "$release" "$arch" "$file" "$cache" "$harness/shapes-snapshot" \
      "$harness/shapes-scene-check"
    echo "$release $arch done in $((SECONDS - start)) s"
    ;;
  *)
    fail "unknown check $1"
    ;;
esac
