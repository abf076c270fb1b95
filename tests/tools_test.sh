#!/usr/bin/env bash
# A tool is used only once it has said what it is (cmake/tools.cmake): for
# a table of PATHs of made-up programs, the tool found on it or the
# one-line reason it is refused, which names the Debian package; for every
# row of cmake/tools.json, two impostors of its first name refused; the
# shell's tool (cmake/tools.sh) printing the path or the reason; and the
# table held against its schema: every row with a key it must have taken
# away, or a misspelt key added (each row the next key), and a key of each
# kind of the wrong type or empty, stops the finder in one line naming the
# row and the key.
#   tools_test.sh SOURCE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/check.sh"

[ $# -eq 1 ] || fail "usage: tools_test.sh SOURCE"
source=$(cd "$1" && pwd)
finder=$source/cmake/tools.cmake
cmake=$(command -v cmake)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The programs a row puts on its PATH, each answering any question with a
# status, a line on standard output and one on standard error (either may
# be empty; standard error first, as Debian's chromium warns before its
# version): the impostor as this machine's stand-in answers,
# GraphicsMagick's compatibility convert, other programs of the tools'
# names, and each tool's real answer. Two are scripts of their own: an
# xvfb-run that runs its command on a display, and a MiniBrowser that
# answers only there, as WebKitGTK's does.
impostor='1||ImageMagick is not installed here'
graphicsmagick='0|GraphicsMagick 1.4 snapshot-20221215 Q16 http://www.GraphicsMagick.org/'
rsvg='0|rsvg-convert version 2.54.7'
icotool='0|icotool (icoutils) 0.32.3'
wrestool='0|wrestool (icoutils) 0.32.3'
imagemagick='0|Version: ImageMagick 6.9.11-60 Q16 x86_64 2021-01-25 https://imagemagick.org'
silent='1||'
gnutar='0|tar (GNU tar) 1.34'
bsdtar='0|bsdtar 3.6.2 - libarchive 3.6.2 zlib/1.2.13 liblzma/5.4.1 bzip2/1.0.8 libzstd/1.5.4'
git='0|git version 2.39.5'
ccache='0|ccache version 4.7.5'
gnuit='0|GNU Interactive Tools 4.9.5'
busybox='0|BusyBox v1.35.0 (Debian 1:1.35.0-4+b3) multi-call binary.'
chromium='0|Chromium 156.0.8078.159 built on Debian GNU/Linux 12 (bookworm)|/usr/bin/chromium: 9: [: 25270329344: unexpected operator'
nativeobjdump='0|BFD header file version (GNU Binutils for Debian) 2.40\nelf64-x86-64'
mingwobjdump='0|BFD header file version (GNU Binutils) 2.40\npe-x86-64'
xvfbrun='script|[ "$1" = --help ] && { echo "Usage: xvfb-run [OPTION ...] COMMAND"; exit 0; }\n[ "$1" = -a ] && shift\nDISPLAY=:99 exec "$@"'
faketime='0|\n/usr/bin/faketime: Version 0.9.10'
minibrowser='script|[ -z "$DISPLAY" ] && { echo "cannot open display: " >&2; exit 1; }\necho "WebKitGTK 2.50.6"'

# Each row: its name, the tool asked for, the programs on PATH (NAME=ANSWER,
# first first, "first/" and "second/" for two folders of PATH), what the
# finder says ("found NAME" for the path it prints, else the reason), and
# what the caller gives: "-" nothing, "cache:NAME" SHAPES_TOOL_<TOOL> set
# to the program NAME as a CMake variable, "environment:NAME" as a test is
# handed it (SHAPES_TOOL_<TOOL>, each "-" a "_"), "why:TEXT" a test handed
# the reason instead.
rows=(
  "rsvg-convert alone|rsvg-convert|first/rsvg-convert=rsvg|found first/rsvg-convert|-"
  "rsvg-convert absent|rsvg-convert||rsvg-convert was not found; install librsvg2-bin|-"
  "rsvg-convert impostor|rsvg-convert|first/rsvg-convert=impostor|first/rsvg-convert is not rsvg-convert (--version: status 1, \"ImageMagick is not installed here\"); install librsvg2-bin|-"
  "icotool alone|icotool|first/icotool=icotool|found first/icotool|-"
  "icotool absent|icotool||icotool was not found; install icoutils|-"
  "icotool impostor|icotool|first/icotool=impostor|first/icotool is not icotool (--version: status 1, \"ImageMagick is not installed here\"); install icoutils|-"
  "wrestool alone|wrestool|first/wrestool=wrestool|found first/wrestool|-"
  "wrestool answering as icotool|wrestool|first/wrestool=icotool|first/wrestool is not wrestool (--version: status 0, \"icotool (icoutils) 0.32.3\"); install icoutils|-"
  "imagemagick 6|imagemagick|first/convert-im6.q16=imagemagick|found first/convert-im6.q16|-"
  "imagemagick absent|imagemagick||imagemagick was not found; install imagemagick|-"
  "convert impostor alone|imagemagick|first/convert=impostor|first/convert is not imagemagick (-version: status 1, \"ImageMagick is not installed here\"); install imagemagick|-"
  "convert impostor before imagemagick|imagemagick|first/convert=impostor second/convert-im6.q16=imagemagick|found second/convert-im6.q16|-"
  "magick impostor before imagemagick|imagemagick|first/magick=impostor first/convert=imagemagick|found first/convert|-"
  "graphicsmagick|imagemagick|first/convert=graphicsmagick|first/convert is not imagemagick (-version: status 0, \"GraphicsMagick 1.4 snapshot-20221215 Q16 http://www.GraphicsMagick.org/\"); install imagemagick|-"
  "two impostors|imagemagick|first/magick=impostor first/convert=graphicsmagick|first/magick is not imagemagick (-version: status 1, \"ImageMagick is not installed here\"), first/convert is not imagemagick (-version: status 0, \"GraphicsMagick 1.4 snapshot-20221215 Q16 http://www.GraphicsMagick.org/\"); install imagemagick|-"
  "GNU tar|gnu-tar|first/tar=gnutar|found first/tar|-"
  "bsdtar as tar|gnu-tar|first/tar=bsdtar|first/tar is not gnu-tar (--version: status 0, \"bsdtar 3.6.2 - libarchive 3.6.2 zlib/1.2.13 liblzma/5.4.1 bzip2/1.0.8 libzstd/1.5.4\"); install tar|-"
  "bsdtar as tar, GNU tar as gtar|gnu-tar|first/tar=bsdtar second/gtar=gnutar|found second/gtar|-"
  "git|git|first/git=git|found first/git|-"
  "ccache|ccache|first/ccache=ccache|found first/ccache|-"
  "git as ccache|ccache|first/ccache=git|first/ccache is not ccache (--version: status 0, \"git version 2.39.5\"); install ccache|-"
  "git saying nothing|git|first/git=silent|first/git is not git (--version: status 1, \"\"); install git|-"
  "GNU Interactive Tools as git|git|first/git=gnuit|first/git is not git (--version: status 0, \"GNU Interactive Tools 4.9.5\"); install git|-"
  "GNU Interactive Tools as git, a git behind it|git|first/git=gnuit second/git=git|first/git is not git (--version: status 0, \"GNU Interactive Tools 4.9.5\"); install git|-"
  "BusyBox dd|dd|first/dd=busybox|first/dd is not dd (--version: status 0, \"BusyBox v1.35.0 (Debian 1:1.35.0-4+b3) multi-call binary.\"); install coreutils|-"
  "chromium warning on standard error|chromium|first/chromium=chromium|found first/chromium|-"
  "native objdump as MinGW's|mingw-objdump|first/x86_64-w64-mingw32-objdump=nativeobjdump|first/x86_64-w64-mingw32-objdump is not mingw-objdump (-i: status 0, \"BFD header file version (GNU Binutils for Debian) 2.40\"); install binutils-mingw-w64-x86-64|-"
  "MinGW's objdump|mingw-objdump|first/x86_64-w64-mingw32-objdump=mingwobjdump|found first/x86_64-w64-mingw32-objdump|-"
  "faketime naming itself by its path after an empty line|faketime|first/faketime=faketime|found first/faketime|-"
  "the user's git|git|first/git=gnuit second/git=git|found second/git|cache:second/git"
  "the user's git refused, another on PATH|git|first/git=git second/git=gnuit|SHAPES_TOOL_git is second/git, and it is refused: second/git is not git (--version: status 0, \"GNU Interactive Tools 4.9.5\")|cache:second/git"
  "the user's git missing|git|first/git=git|SHAPES_TOOL_git is second/git, and it is refused: second/git cannot be run: no such file or directory|cache:second/git"
  "a test's git|git|first/git=gnuit second/git=git|found second/git|environment:second/git"
  "a test's gnu-tar refused|gnu-tar|first/tar=gnutar second/tar=bsdtar|SHAPES_TOOL_gnu-tar is second/tar, and it is refused: second/tar is not gnu-tar (--version: status 0, \"bsdtar 3.6.2 - libarchive 3.6.2 zlib/1.2.13 liblzma/5.4.1 bzip2/1.0.8 libzstd/1.5.4\")|environment:second/tar"
  "a test handed the reason|gnu-tar|first/tar=gnutar|gnu-tar was not found; install tar|why:gnu-tar was not found; install tar"
  "MiniBrowser on xvfb-run's display|MiniBrowser|first/MiniBrowser=minibrowser second/xvfb-run=xvfbrun|found first/MiniBrowser|-"
  "MiniBrowser without xvfb-run|MiniBrowser|first/MiniBrowser=minibrowser|MiniBrowser is asked through xvfb-run: xvfb-run was not found; install xvfb|-"
  "MiniBrowser with no display|MiniBrowser|first/MiniBrowser=minibrowser second/xvfb-run=gnutar|MiniBrowser is asked through xvfb-run: second/xvfb-run is not xvfb-run (--help: status 0, \"tar (GNU tar) 1.34\"); install xvfb|-"
)
# Writes the program FILE that answers any question with LINE on standard
# output (none where empty; "\n" a line break) and ERROR on standard error,
# then STATUS; for the STATUS "script", LINE is the program's script.
write_program() {
  local file=$1 line=$2 status=$3 error=${4:-}
  {
    echo '#!/bin/sh'
    if [ "$status" = script ]; then
      printf '%b\n' "$line"
    else
      [ -z "$error" ] || printf 'echo "%s" >&2\n' "$error"
      [ -z "$line" ] || printf 'printf "%%b\\n" "%s"\n' "$line"
      echo "exit $status"
    fi
  } >"$file"
  chmod +x "$file"
}

failures=0 count=0
for row in "${rows[@]}"; do
  IFS='|' read -r name tool programs expected given <<<"$row"
  [ -n "$given" ] || fail "$name: no given column"
  dir=$work/$((++count))
  mkdir -p "$dir/first" "$dir/second"
  for program in $programs; do
    answer=${program#*=}
    IFS='|' read -r status line error <<<"${!answer}"
    write_program "$dir/${program%%=*}" "$line" "$status" "$error"
  done
  variable=SHAPES_TOOL_${tool//-/_}
  set_given=()
  case $given in
    -) ;;
    cache:*) set_given=(-DSHAPES_TOOL_$tool="$dir/${given#cache:}") ;;
    environment:*) set_given=(-E env "$variable=$dir/${given#environment:}" "$cmake") ;;
    why:*) set_given=(-E env "${variable}_WHY=${given#why:}" "$cmake") ;;
    *) fail "$name: given as $given" ;;
  esac
  # Nothing of the caller's environment but PATH: not the tools ctest
  # hands this test.
  out=$(env -i PATH=$dir/first:$dir/second "$cmake" "${set_given[@]}" -DTOOL="$tool" \
    -P "$finder" 2>&1) && found=1 || found=0
  said=$(tr -s ' \n' ' ' <<<"${out//$dir\//}")
  if [[ $expected == "found "* ]]; then
    [ $found = 1 ] && [ "$(tail -n 1 <<<"$out")" = "$dir/${expected#found }" ] && continue
  else
    [ $found = 0 ] && [[ $said == *"$expected"* ]] && continue
  fi
  echo "$name: expected '$expected', the finder said: $said" >&2
  failures=$((failures + 1))
done
[ $failures -eq 0 ] || fail "$failures of ${#rows[@]} rows found otherwise"
echo "${#rows[@]} rows: each tool found by its answer, or refused with its reason"

# The rows of the table as "TOOL|FIRST NAME|RUNNER" (RUNNER the tool it is
# asked through, or "-"); and for the schema's cases, the table with one
# change each, as CASES/N/cmake/tools.json beside a copy of tools.cmake,
# and "N|CHANGE" in CASES/changes: "no KEY of TOOL" (KEY taken away), "KEY
# in TOOL" (KEY added), "TOOL's KEY as VALUE" (a JSON value in its place).
# The keys a row must have, and the misspellings of those it may have,
# are written here, apart from the schema's own.
cat >"$work/cases.cmake" <<'EOF'
get_filename_component(finder_dir ${FINDER} DIRECTORY)
file(READ ${finder_dir}/tools.json table)
string(JSON rows LENGTH "${table}" tools)
math(EXPR last "${rows} - 1")
set(count 0)
set(changes "")
set(tools "")
# Writes the table CHANGED, with tools.cmake beside it, as the case CHANGE.
function(write_case changed change)
  math(EXPR count "${count} + 1")
  set(count ${count} PARENT_SCOPE)
  file(WRITE ${CASES}/${count}/cmake/tools.json "${changed}")
  file(COPY ${FINDER} ${finder_dir}/tools.sh DESTINATION ${CASES}/${count}/cmake)
  set(changes "${changes}${count}|${change}\n" PARENT_SCOPE)
endfunction()
set(required for names ask answer package)
# A misspelling of each key a row may have.
set(misspelt fro nmaes aks anwser pakage path trough)
list(LENGTH required requirements)
list(LENGTH misspelt misspellings)
foreach(index RANGE ${last})
  string(JSON tool MEMBER "${table}" tools ${index})
  string(JSON name GET "${table}" tools ${tool} names 0)
  string(JSON runner ERROR_VARIABLE none GET "${table}" tools ${tool} through 0)
  if(none)
    set(runner -)
  endif()
  string(APPEND tools "${tool}|${name}|${runner}\n")
  # A key the row must have taken away, and beside the row's own keys one
  # misspelt: each row the next of each.
  math(EXPR which "${index} % ${requirements}")
  list(GET required ${which} key)
  string(JSON changed REMOVE "${table}" tools ${tool} ${key})
  write_case("${changed}" "no ${key} of ${tool}")
  math(EXPR which "${index} % ${misspellings}")
  list(GET misspelt ${which} key)
  string(JSON changed SET "${table}" tools ${tool} ${key} "\"x\"")
  write_case("${changed}" "${key} in ${tool}")
endforeach()
# A key of each kind of the wrong type, and empty; a runner that is no row.
foreach(case "git|answer|[\"^git version \"]" "git|names|\"git\"" "gzip|answer|\"\""
             "gzip|names|[]" "gzip|ask|[\"--version\", 2]" "wine64|paths|[]"
             "MiniBrowser|through|\"xvfb-run\"" "MiniBrowser|through|[\"xvfb-rn\", \"-a\"]"
             "faketime|package|\"\"" "dd|for|\"\"")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 tool)
  list(GET case 1 key)
  list(GET case 2 value)
  string(JSON changed SET "${table}" tools ${tool} ${key} "${value}")
  write_case("${changed}" "${tool}'s ${key} as ${value}")
endforeach()
file(WRITE ${CASES}/changes "${changes}")
file(WRITE ${CASES}/tools "${tools}")
EOF
"$cmake" -DFINDER="$finder" -DCASES="$work/cases" -P "$work/cases.cmake" ||
  fail "the table's cases could not be written"
mapfile -t tools <"$work/cases/tools"
[ ${#tools[@]} -gt 0 ] || fail "no row in cmake/tools.json"

# Every row's answer against two impostors of its first name, each first
# on PATH: one that answers nothing with status 0 (which an empty or
# match-all answer takes), one that answers as another program. Each
# impostor's rows are asked in one cmake: asks.cmake finds each row with
# PATH its folder (IMPOSTORS/TOOL/first) and the runners' (a made-up
# xvfb-run, as on a display), and prints "TOOL|PATH|WHY". A row asked
# through another tool is asked in a cmake of its own, since the first
# answer of its runner is kept for the run.
cat >"$work/asks.cmake" <<'EOF'
include(${FINDER})
foreach(tool IN LISTS TOOLS)
  set(ENV{PATH} "${IMPOSTORS}/${tool}/first:${IMPOSTORS}/runners")
  shapes_find_tool(${tool})
  file(APPEND /dev/stdout "${tool}|${SHAPES_TOOL_${tool}}|${SHAPES_TOOL_${tool}_WHY}\n")
endforeach()
EOF
failures=0
for impostor in silent other; do
  impostors=$work/impostors/$impostor
  mkdir -p "$impostors/runners"
  write_program "$impostors/runners/xvfb-run" "$xvfbrun" script
  alone=() together=()
  for row in "${tools[@]}"; do
    IFS='|' read -r tool name runner <<<"$row"
    mkdir -p "$impostors/$tool/first"
    case $impostor in
      silent) write_program "$impostors/$tool/first/$name" "" 0 ;;
      other) write_program "$impostors/$tool/first/$name" "shapes-impostor 1.0" 0 ;;
    esac
    case $runner in
      -) together+=("$tool") ;;
      xvfb-run) alone+=("$tool") ;;
      *) fail "$tool is asked through $runner, which this test does not make" ;;
    esac
  done
  answers=$(
    ask() {
      local IFS=';'
      env -i "$cmake" -DFINDER="$finder" -DIMPOSTORS="$impostors" -DTOOLS="$*" -P "$work/asks.cmake"
    }
    ask "${together[@]}"
    for tool in "${alone[@]}"; do ask "$tool"; done
  ) || fail "the $impostor impostors could not be asked: $answers"
  for row in "${tools[@]}"; do
    IFS='|' read -r tool name runner <<<"$row"
    answer=$(grep "^$tool|" <<<"$answers" || true)
    IFS='|' read -r _ found why <<<"$answer"
    if [ -z "$answer" ] || [[ $found != *-NOTFOUND ]] ||
      [[ ${why//$impostors\/$tool\//} != *"first/$name is not $tool ("* ]]; then
      echo "$tool: the $impostor impostor first/$name was not refused as such: ${answer:-no answer}" >&2
      failures=$((failures + 1))
    fi
  done
done
[ $failures -eq 0 ] || fail "$failures of $((2 * ${#tools[@]})) impostors taken or refused otherwise"
echo "${#tools[@]} rows: each refused two impostors"

# The shell's door: tool prints the path alone, or the tool's name and the
# finder's reason in one line, with status 1. Its PATH has the made-up git,
# then cmake alone.
impostors=$work/impostors
mkdir -p "$impostors/first"
mkdir "$impostors/cmake"
ln -s "$cmake" "$impostors/cmake/cmake"
door() {
  env -i PATH="$impostors/first:$impostors/cmake" "$BASH" -c '. "$1"; tool git' - \
    "$source/cmake/tools.sh"
}
write_program "$impostors/first/git" "${git#0|}" 0
[ "$(door)" = "$impostors/first/git" ] || fail "tool did not print the git on PATH alone"
write_program "$impostors/first/git" "${gnuit#0|}" 0
! said=$(door 2>&1) || fail "tool took a git that answers as another program: $said"
[ "$said" = "git: $impostors/first/git is not git (--version: status 0, \"${gnuit#0|}\"); install git" ] ||
  fail "tool's reason is not the finder's, in one line: $said"
echo "tool: the path alone, or the reason in one line"

# The schema: each changed table stops the finder in one line that names
# the row and the key, whatever tool it is asked for (gzip, through the
# shell's door).
failures=0 cases=0
while IFS='|' read -r number change; do
  cases=$((cases + 1))
  case $change in
    "no "*)
      key=${change#no } tool=${change##* of }
      key=${key%% of *}
      expected="the row $tool has no key \"$key\"" ;;
    *"'s "*" as "*)
      tool=${change%%\'s *} value=${change#* as } key=${change#*\'s }
      key=${key%% as *}
      case $value in
        '""' | '[]') expected="the row $tool has \"$key\" empty" ;;
        '['*', 2]') expected="the row $tool has \"$key\" with item 1 NUMBER, not STRING" ;;
        '["xvfb-rn"'*) expected="the row $tool has \"$key\" naming xvfb-rn, which is no row" ;;
        '['*) expected="the row $tool has \"$key\" ARRAY, not STRING" ;;
        *) expected="the row $tool has \"$key\" STRING, not ARRAY" ;;
      esac ;;
    *" in "*)
      key=${change%% in *} tool=${change#* in }
      expected="the row $tool has the key \"$key\", which the schema does not know" ;;
    *) fail "case $number: $change" ;;
  esac
  expected="gzip: cmake/tools.json: $expected"
  if out=$(env -i PATH="$impostors/cmake" "$BASH" -c '. "$1"; tool gzip' - \
    "$work/cases/$number/cmake/tools.sh" 2>&1); then
    echo "$change: the finder went on: $out" >&2
    failures=$((failures + 1))
  elif [ "$out" != "$expected" ]; then
    echo "$change: expected '$expected', the finder said: $out" >&2
    failures=$((failures + 1))
  fi
done <"$work/cases/changes"
[ $cases -gt 0 ] || fail "no schema case was written"
[ $failures -eq 0 ] || fail "$failures of $cases changed tables not refused as such"
echo "$cases changed tables: each refused in one line naming the row and the key"

# Each "tool:NAME" of scripts/lib.sh's package lists names a row, whose
# package the table gives (cmake/tools.sh's tool_packages).
mapfile -t listed < <(
  root=$source
  . "$source/scripts/lib.sh"
  for array in $(compgen -A arrayvar); do
    [[ $array == *_PACKAGES ]] || continue
    declare -n list=$array
    printf '%s\n' "${list[@]}"
  done | sed -n 's/^tool://p' | sort -u
)
[ ${#listed[@]} -gt 0 ] || fail "scripts/lib.sh lists no package as a tool's"
packages=$(cd "$source" && . cmake/tools.sh && tool_packages "${listed[@]}" 2>&1) ||
  fail "scripts/lib.sh lists a tool that is no row: $packages"
[ "$(wc -l <<<"$packages")" = ${#listed[@]} ] ||
  fail "not a package for each of the tools scripts/lib.sh lists: $packages"
echo "${#listed[@]} tools in scripts/lib.sh's package lists, each a row with its package"
