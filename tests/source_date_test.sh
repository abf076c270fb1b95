#!/usr/bin/env bash
# The one time of a build (packaging/release.cmake), as the scripts read it
# (cmake -P), in each kind of tree, and the module's reading of a release's
# date:
#   source_date_test.sh SOURCE
# Each case is a copy of SOURCE's files without git, changed as the case
# says, and the time it must give; the expected dates are read by GNU date,
# apart from the module's own arithmetic.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/check.sh"
source=$1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The tests' git, which makes the checkouts, a function of that name, so
# that the cases' code reads as a shell; release.cmake finds its own.
git_path=$(tool git)
git() { "$git_path" "$@"; }
tar=$(tool gnu-tar)
git -C "$source" archive --format=tar HEAD packaging cmake CHANGELOG |
  "$tar" -x -C "$work"
cp "$source/packaging/release.cmake" "$work/packaging/"
cp "$source/cmake/tools.cmake" "$source/cmake/tools.json" "$work/cmake/"
export GIT_AUTHOR_NAME=tests GIT_AUTHOR_EMAIL=tests@example.org
export GIT_COMMITTER_NAME=tests GIT_COMMITTER_EMAIL=tests@example.org
unset SOURCE_DATE_EPOCH

# The time a copy of the tree gives, made by the shell code $1 run in it.
time_of() {
  rm -rf "$work/tree"
  mkdir "$work/tree"
  cp -r "$work/packaging" "$work/cmake" "$work/CHANGELOG" "$work/tree/"
  (cd "$work/tree" && eval "$1" && cmake -P packaging/release.cmake)
}
# Makes the tree's newest release line $1.
newest() {
  sed -i -E "0,/^[0-9][0-9.]* \(/s/^[0-9][0-9.]* \(.*\)$/$1/" CHANGELOG
}

# Each row: its name, its setup, the time it must give and what the script
# must say on standard error ("nothing", or words of its one line).
archive="has no .git of its own, no SOURCE_DATE_EPOCH file and no SOURCE_DATE_EPOCH set: what it publishes takes the time of CHANGELOG's newest release"
cases=(
  "a release with a time|newest '1.1 (2026-12-22 22:30)'|$(date -u -d '2026-12-22 22:30' +%s)|$archive, '1.1 (2026-12-22 22:30)'"
  "a release of a day alone, at midnight|newest '1.1 (2028-02-29)'|$(date -u -d 2028-02-29 +%s)|$archive, '1.1 (2028-02-29)'"
  "a release in January, before the leap day|newest '1.1 (2000-01-31 08:09)'|$(date -u -d '2000-01-31 08:09' +%s)|$archive, '1.1 (2000-01-31 08:09)'"
  "SOURCE_DATE_EPOCH before everything|export SOURCE_DATE_EPOCH=123; git init -q && git add . && git commit -qm c|123|nothing"
  "a git checkout, its last commit|git init -q && git add . && GIT_COMMITTER_DATE='2030-05-06T07:08:09Z' git commit -qm c|$(date -u -d 2030-05-06T07:08:09Z +%s)|nothing"
  "an unpacked source package, the time its build wrote|newest '1.1 (2026-12-22 22:30)'; echo 1798150715 >SOURCE_DATE_EPOCH|1798150715|nothing"
  "a git checkout with that file, its last commit|echo 1798150715 >SOURCE_DATE_EPOCH; git init -q && git add . && GIT_COMMITTER_DATE='2030-05-06T07:08:09Z' git commit -qm c|$(date -u -d 2030-05-06T07:08:09Z +%s)|nothing"
  "a tree without git inside another's repository, CHANGELOG|newest '1.1 (2026-12-22 22:30)'; mkdir sub && mv packaging cmake CHANGELOG sub/ && git init -q && git add . && GIT_COMMITTER_DATE='2030-05-06T07:08:09Z' git commit -qm c && cd sub|$(date -u -d '2026-12-22 22:30' +%s)|$archive, '1.1 (2026-12-22 22:30)'"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name setup expected says <<<"$row"
  actual=$(time_of "$setup" 2>"$work/said") || { cat "$work/said" >&2; fail "$name: cmake -P failed"; }
  [ "$actual" = "$expected" ] || fail "$name: $actual, not $expected"
  # (CMake wraps its messages' lines.)
  said=$(tr -s ' \n' '  ' <"$work/said" | sed 's/ $//')
  if [ "$says" = nothing ]; then
    [ -z "$said" ] || fail "$name: it said \"$said\""
  else
    [ "$(wc -l <"$work/said")" -eq 1 ] && grep -qF "$says" <<<"$said" ||
      fail "$name: it said \"$said\", not one line with \"$says\""
  fi
  echo "$name: $actual${said:+; said \"$said\"}"
done

# A SOURCE_DATE_EPOCH, in the environment or the tree's file, that is no
# time stops the build, saying so; so does a git checkout whose git is a
# program of that name that is not git.
impostor='mkdir bin && printf "#!/bin/sh\necho GNU Interactive Tools 4.9.5\n" >bin/git && chmod +x bin/git && export PATH=$PWD/bin:$PATH'
refusals=(
  "export SOURCE_DATE_EPOCH=yesterday|SOURCE_DATE_EPOCH is 'yesterday', not seconds since 1970"
  "echo yesterday >SOURCE_DATE_EPOCH|SOURCE_DATE_EPOCH holds 'yesterday', not seconds since 1970"
  "git init -q && git add . && git commit -qm c && $impostor|needs git: $work/tree/bin/git is not git (--version: status 0, \"GNU Interactive Tools 4.9.5\"); install git"
)
for row in "${refusals[@]}"; do
  IFS='|' read -r setup expected <<<"$row"
  if out=$(time_of "$setup" 2>&1); then
    fail "'$setup' gave $out"
  fi
  # (CMake wraps its messages' lines.)
  grep -qF "$expected" <<<"$(tr -s ' \n' '  ' <<<"$out")" ||
    { echo "$out" >&2; fail "'$setup' fails without saying why"; }
done

# Release lines read as the Debian changelog signs them (RFC 5322, the day
# unpadded), against GNU date: each month's first and last days, leap days,
# and the turns of centuries that are and are not leap years, each at
# midnight, in the morning and at the day's last minute.
cat >"$work/dates.cmake" <<EOF
include("$work/packaging/release.cmake")
foreach(line IN LISTS LINES)
  shapes_release("\${line}" release)
  message("\${release_VERSION} \${release_DATE} \${release_EPOCH} \${release_RFC5322}")
endforeach()
EOF
days=(1900-02-28 1900-03-01 2000-02-29 2000-03-01 2024-02-29 2100-03-01 1970-01-01)
for month in 01 02 03 04 05 06 07 08 09 10 11 12; do
  days+=("2026-$month-01" "$(date -u -d "2026-$month-01 +1 month -1 day" +%F)")
done
lines=() expected=()
for day in "${days[@]}"; do
  for time in "" " 08:09" " 23:59"; do
    lines+=("1.1 ($day$time)")
    at="$day${time:- 00:00}"
    expected+=("1.1 $day $(date -u -d "$at" +%s) $(date -u -d "$at" '+%a, %-d %b %Y %H:%M:%S +0000')")
  done
done
actual=$(cd "$work" && cmake -D "LINES=$(IFS=';'; echo "${lines[*]}")" -P dates.cmake 2>&1) ||
  { echo "$actual" >&2; fail "shapes_release failed"; }
if [ "$actual" != "$(printf '%s\n' "${expected[@]}")" ]; then
  diff <(echo "$actual") <(printf '%s\n' "${expected[@]}") >&2 || true
  fail "release lines read otherwise than GNU date reads them"
fi
echo "${#lines[@]} release lines read as GNU date reads them"
