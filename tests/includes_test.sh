#!/usr/bin/env bash
# The modules any folder includes (cmake/tools.cmake, icon/icon.cmake,
# packaging/release.cmake, packaging/licence.cmake) give the same answers
# however they are included: for each row, a project of its own around a
# copy of SOURCE's modules, in which each folder that includes them reports
# git's path, the icon's picture, the release, the time and the copyright
# holder (the project has a compiler, as the
# build has, which gives CMake its library architecture); and a script,
# which finds what a configure finds (MiniBrowser, whose folder is the
# machine's multiarch one, included).
#   includes_test.sh SOURCE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/check.sh"

[ $# -eq 1 ] || fail "usage: includes_test.sh SOURCE"
source=$(cd "$1" && pwd)
work=$(mktemp -d /tmp/shapes-includes.XXXXXX)
trap 'rm -rf "$work"' EXIT
# The time from the environment, so that no git is asked of the copies.
export SOURCE_DATE_EPOCH=1798150715
git=$(command -v git || echo SHAPES_TOOL_git-NOTFOUND)
version=$(sed -nE '0,/^([0-9][0-9.]*) \(.*\)$/s//\1/p' "$source/CHANGELOG")
holder=$(sed -nE 's/^Copyright (\(c\) )?[0-9, -]+ //p' "$source/LICENSE")

# What a folder that included the modules reports, as CMake code.
report='shapes_find_tool(git)
shapes_find_tool(MiniBrowser)
message(STATUS "report ${CMAKE_CURRENT_SOURCE_DIR}: git ${SHAPES_TOOL_git}, svg ${SHAPES_ICON_SVG}, release ${SHAPES_RELEASE_VERSION}, time ${SHAPES_SOURCE_DATE_EPOCH}, copyright ${SHAPES_COPYRIGHT_HOLDER}")
message(STATUS "MiniBrowser ${SHAPES_TOOL_MiniBrowser} ${SHAPES_TOOL_MiniBrowser_WHY}")'
includes='include(${PROJECT_SOURCE_DIR}/cmake/tools.cmake)
include(${PROJECT_SOURCE_DIR}/icon/icon.cmake)
include(${PROJECT_SOURCE_DIR}/packaging/release.cmake)
include(${PROJECT_SOURCE_DIR}/packaging/licence.cmake)'

# Each row: its name, and the folders (relative to the project; "." the top)
# that include the modules and report, in the order CMake enters them; a
# folder's parent adds it after its own report.
rows=(
  "at the top level|."
  "two sibling folders|a b"
  "the top, then a folder below|. a"
  "a folder, then one below it|a a/inner"
  "two siblings, then one below the second|a b b/inner"
)
failures=0 count=0
for row in "${rows[@]}"; do
  IFS='|' read -r name folders <<<"$row"
  count=$((count + 1))
  tree=$work/$count
  mkdir -p "$tree"
  cp -r "$source/cmake" "$source/icon" "$source/packaging" "$source/CHANGELOG" "$source/LICENSE" \
    "$tree/"
  printf '%s\n' 'cmake_minimum_required(VERSION 3.21)' \
    'project(shapes_demo LANGUAGES CXX)' >"$tree/CMakeLists.txt"
  for folder in $folders; do
    mkdir -p "$tree/$folder"
    printf '%s\n%s\n' "$includes" "$report" >>"$tree/$folder/CMakeLists.txt"
    [ "$folder" = . ] && continue
    parent=$(dirname "$folder")
    echo "add_subdirectory($(basename "$folder"))" >>"$tree/$parent/CMakeLists.txt"
  done
  wrong=""
  log=$(cmake -S "$tree" -B "$tree/build" 2>&1) || wrong="the configure failed"
  for folder in $folders; do
    dir=$tree
    [ "$folder" = . ] || dir=$tree/$folder
    line="report $dir: git $git, svg $tree/build/icon/shapes-demo.svg, release $version, time $SOURCE_DATE_EPOCH, copyright $holder"
    grep -qxF -- "-- $line" <<<"$log" || wrong="${wrong:+$wrong; }no line '$line'"
  done
  if [ -n "$wrong" ]; then
    failures=$((failures + 1))
    printf '%s: %s; the configure said:\n%s\n' "$name" "$wrong" "$log" >&2
  else
    echo "$name: each folder reports the same"
  fi
done

# Script mode: what release.cmake and tools.cmake give a script, against the
# first row's configure (MiniBrowser found or refused alike).
cat >"$work/1/report.cmake" <<EOF
include(\${CMAKE_CURRENT_LIST_DIR}/cmake/tools.cmake)
include(\${CMAKE_CURRENT_LIST_DIR}/packaging/release.cmake)
include(\${CMAKE_CURRENT_LIST_DIR}/packaging/licence.cmake)
set(SHAPES_ICON_SVG \${CMAKE_CURRENT_LIST_DIR}/build/icon/shapes-demo.svg)
set(CMAKE_CURRENT_SOURCE_DIR \${CMAKE_CURRENT_LIST_DIR})
$report
EOF
configured=$(cmake -S "$work/1" -B "$work/1/build" 2>&1 | grep -E '^-- (report|MiniBrowser) ')
scripted=$(cmake -P "$work/1/report.cmake" 2>&1) && status=0 || status=$?
if [ $status != 0 ] || [ "$scripted" != "$configured" ]; then
  failures=$((failures + 1))
  printf 'script mode (status %s): it said\n%s\nwhere the configure said\n%s\n' \
    $status "$scripted" "$configured" >&2
else
  echo "script mode: as the configure: $(tr '\n' ' ' <<<"$scripted")"
fi
[ $failures -eq 0 ] || fail "$failures of $((${#rows[@]} + 1)) ways of including read otherwise"
echo "$((${#rows[@]} + 1)) ways of including the modules: each folder and the script read the same"
