#!/usr/bin/env bash
# The Windows program's files as scripts/windows leaves them, and the Wine
# prefix script, one check per call:
#   windows_files_test.sh resources EXE SOURCE VERSION DESCRIPTION ICON_CHECK WRESTOOL ICOTOOL
#       the exe's version information, icon and manifest, read back with
#       icoutils' WRESTOOL and ICOTOOL; each of the icon's sizes judged by
#       ICON_CHECK (shapes-icon-check)
#   windows_files_test.sh zip BUILD VERSION
#       the one Windows zip in BUILD holds the program's folder as it runs
#   windows_files_test.sh freeglut-rebuilds SOURCE
#       scripts/windows keeps its freeglut build while the way it is built
#       stays, and builds it again once a flag of it changes
#   windows_files_test.sh prefix-refusals SOURCE
#       windows/wine-prefix leaves alone every folder it did not make
#   windows_files_test.sh prefix-remakes SOURCE
#       and makes again one it made (runs Wine; WINE and WINESERVER as for the script)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/check.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The value that follows the string $1 in the UTF-16 strings of the
# version resource listed in $work/strings.
version_value() {
  awk -v key="$1" 'found { print; exit } $0 == key { found = 1 }' "$work/strings"
}

case "$1" in
  resources)
    exe=$2 source=$3 version=$4 description=$5 icon_check=$6 wrestool=$7 icotool=$8
    [ -f "$exe" ] || fail "no $exe"
    listing=$("$wrestool" -l "$exe") || fail "wrestool cannot read $exe"
    echo "$listing"
    for type in 3 14 16 24; do
      grep -q -- "--type=$type " <<<"$listing" || fail "$exe has no resource of type $type"
    done

    # Version information: the strings, and the fixed version numbers.
    "$wrestool" -x --raw --type=16 "$exe" >"$work/version.res"
    "$(tool strings)" -el -n 1 "$work/version.res" >"$work/strings"
    copyright=$(grep '^Copyright ' "$source/LICENSE")
    while IFS='|' read -r key expected; do
      actual=$(version_value "$key")
      [ "$actual" = "$expected" ] || fail "$key is '$actual', not '$expected'"
    done <<EOF
ProductName|shapes-demo
FileDescription|$description
FileVersion|$version
ProductVersion|$version
LegalCopyright|$copyright
OriginalFilename|shapes-demo.exe
EOF
    # VS_FIXEDFILEINFO: its signature, then the structure's version, then the
    # file version as two 32-bit words, major and minor in the first.
    fixed=$(od -An -v -tx1 "$work/version.res" | tr -s ' \n' ' ' |
      grep -o 'bd 04 ef fe .. .. .. .. .. .. .. .. .. .. .. ..') ||
      fail "the version resource has no fixed file information"
    read -r _ _ _ _ _ _ _ _ mi0 mi1 ma0 ma1 pa0 pa1 tw0 tw1 <<<"$fixed"
    numbers="$((16#$ma1$ma0)).$((16#$mi1$mi0)).$((16#$tw1$tw0)).$((16#$pa1$pa0))"
    IFS=. read -r major minor patch tweak <<<"$version"
    dotted="$major.$minor.${patch:-0}.${tweak:-0}"
    [ "$numbers" = "$dotted" ] ||
      fail "the fixed file version is $numbers, not that of $version"

    # The icon: one group, named GLUT_ICON as freeglut loads it for its
    # window class, so the window shows it; Explorer shows the exe's first
    # group, which it is. The sizes Windows shows, each the program's icon.
    groups=$(grep -- "--type=14 " <<<"$listing" | sed -n "s/.*--name=\([^ ]*\).*/\1/p" | xargs)
    [ "$groups" = "GLUT_ICON" ] || fail "the icon groups are '$groups', not the one GLUT_ICON"
    "$wrestool" -x --type=14 "$exe" -o "$work/icon.ico"
    sizes=$("$icotool" -l "$work/icon.ico" | sed -n 's/.*--width=\([0-9]*\).*/\1/p' | sort -n | xargs)
    [ "$sizes" = "16 32 48 256" ] || fail "the icon has sizes '$sizes', not 16 32 48 256"
    mkdir "$work/icons"
    "$icotool" -x "$work/icon.ico" -o "$work/icons"
    "$icon_check" "$work"/icons/*.png || fail "the exe's icon is not the program's"

    # The manifest: Windows 10 and 11, as the invoker, aware of each display's
    # scale, and the program's version.
    "$wrestool" -x --raw --type=24 "$exe" >"$work/manifest.xml"
    for expected in \
      '<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>' \
      'level="asInvoker"' '>PerMonitorV2, PerMonitor</dpiAwareness>' '>true/pm</dpiAware>' \
      "version=\"$dotted\""; do
      grep -Fq "$expected" "$work/manifest.xml" || fail "the manifest has no $expected"
    done
    ;;
  zip)
    build=$2 version=$3
    zips=$(cd "$build" && ls shapes-demo*.zip)
    [ "$zips" = "shapes-demo-$version-win64.zip" ] ||
      fail "the zips in $build are '$(echo $zips)', not the one shapes-demo-$version-win64.zip"
    top="shapes-demo-$version-win64"
    listing=$(cmake -E tar tf "$build/$zips" | sort)
    expected=$(cd "$build/shapes-demo" && find . -type f | sed "s|^\./|$top/|" | sort)
    [ "$listing" = "$expected" ] || fail "the zip holds '$listing', not the folder's '$expected'"
    [ "$(cd "$build/shapes-demo" && ls | sort | xargs)" = \
      "LICENSE.txt README.md freeglut-LICENSE.txt libglut.dll shapes-demo.exe" ] ||
      fail "the program's folder holds '$(ls "$build/shapes-demo" | xargs)'"
    (cd "$work" && cmake -E tar xf "$build/$zips")
    for file in $(cd "$build/shapes-demo" && ls); do
      cmp -s "$work/$top/$file" "$build/shapes-demo/$file" || fail "the zip's $file is not the folder's"
    done
    grep -q "Freeglut Copyright" "$build/shapes-demo/freeglut-LICENSE.txt" ||
      fail "freeglut-LICENSE.txt is not freeglut's licence"
    ;;
  freeglut-rebuilds)
    # A copy of SOURCE's files as they are, built into a folder of its own;
    # freeglut's build log is made anew each time it is built.
    copy_source_tree "$2" "$work/tree" || fail "cannot copy the source tree $2"
    freeglut="$work/out/windows/freeglut"
    build() {
      "$work/tree/scripts/windows" "$work/out" >"$work/windows.log" 2>&1 ||
        { tail -n 40 "$work/windows.log" >&2; fail "scripts/windows failed ($1)"; }
      stat -c '%i %y' "$freeglut/build.log"
    }
    first=$(build "the first build")
    [ -f "$freeglut/install/lib/libglut.a" ] || fail "freeglut's first build has no static library"
    [ "$(build "again, unchanged")" = "$first" ] || fail "freeglut was built again, unchanged"
    # A flag of freeglut's changed: no static library.
    sed -i 's/-DFREEGLUT_BUILD_DEMOS=OFF/& -DFREEGLUT_BUILD_STATIC_LIBS=OFF/' \
      "$work/tree/scripts/windows"
    grep -q FREEGLUT_BUILD_STATIC_LIBS=OFF "$work/tree/scripts/windows" ||
      fail "freeglut's flags were not found to change"
    [ "$(build "with a flag changed")" != "$first" ] || fail "freeglut's flag changed and it was kept"
    [ ! -e "$freeglut/install/lib/libglut.a" ] || fail "freeglut was built again without its new flag"
    [ -f "$work/out/windows/shapes-demo/libglut.dll" ] || fail "the program's folder has no DLL"
    ;;
  prefix-refusals)
    script="$2/windows/wine-prefix"
    # What is there before, and what the script must leave.
    mkdir -p "$work/files" "$work/someones-prefix/drive_c" "$work/target"
    echo keep >"$work/files/notes.txt"
    echo "WINE REGISTRY Version 2" >"$work/someones-prefix/system.reg"
    echo keep >"$work/a-file"
    ln -s "$work/target" "$work/a-link"
    for case in files someones-prefix a-file a-link; do
      before=$(cd "$work" && find "$case" | sort; cat "$work/$case"/* "$work/$case" 2>/dev/null || true)
      status=0
      out=$(WINE=/bin/false WINESERVER=/bin/false "$script" "$work/$case" 2>&1) || status=$?
      [ $status -eq 1 ] || fail "wine-prefix $case: status $status, not 1 ($out)"
      [[ $out == "windows/wine-prefix: $work/$case "*"; refusing to "* ]] ||
        fail "wine-prefix $case says '$out'"
      [ "$(wc -l <<<"$out")" -eq 1 ] || fail "wine-prefix $case says more than one line: $out"
      after=$(cd "$work" && find "$case" | sort; cat "$work/$case"/* "$work/$case" 2>/dev/null || true)
      [ "$before" = "$after" ] || fail "wine-prefix changed $case"
    done
    status=0
    "$script" >/dev/null 2>&1 || status=$?
    [ $status -eq 2 ] || fail "wine-prefix with no folder: status $status, not 2"
    ;;
  prefix-remakes)
    script="$2/windows/wine-prefix"
    "$script" "$work/prefix" >/dev/null 2>&1 || fail "wine-prefix could not make a prefix"
    [ -f "$work/prefix/system.reg" ] && [ -f "$work/prefix/.made-by-wine-prefix" ] ||
      fail "the new prefix has no registry or no mark"
    touch "$work/prefix/left-from-before"
    "$script" "$work/prefix" >/dev/null 2>&1 || fail "wine-prefix refused its own prefix"
    [ ! -e "$work/prefix/left-from-before" ] || fail "the prefix was not made again"
    [ -f "$work/prefix/system.reg" ] && [ -f "$work/prefix/.made-by-wine-prefix" ] ||
      fail "the prefix made again has no registry or no mark"
    ;;
  *)
    fail "unknown check $1"
    ;;
esac
