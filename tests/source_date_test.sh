#!/usr/bin/env bash
# The one time of a build (packaging/source-date.cmake), as the scripts read
# it (cmake -P), in each kind of tree:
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
git -C "$source" archive --format=tar HEAD packaging CHANGELOG | tar -x -C "$work"
cp "$source/packaging/source-date.cmake" "$work/packaging/"
export GIT_AUTHOR_NAME=tests GIT_AUTHOR_EMAIL=tests@example.org
export GIT_COMMITTER_NAME=tests GIT_COMMITTER_EMAIL=tests@example.org
unset SOURCE_DATE_EPOCH

# The time a copy of the tree gives, made by the shell code $1 run in it.
time_of() {
  rm -rf "$work/tree"
  mkdir "$work/tree"
  cp -r "$work/packaging" "$work/CHANGELOG" "$work/tree/"
  (cd "$work/tree" && eval "$1" && cmake -P packaging/source-date.cmake)
}
# Makes the tree's newest release line $1.
newest() {
  sed -i -E "0,/^[0-9][0-9.]* \(/s/^[0-9][0-9.]* \(.*\)$/$1/" CHANGELOG
}

cases=(
  "a release with a time|newest '1.1 (2026-12-22 22:30)'|$(date -u -d '2026-12-22 22:30' +%s)"
  "a release of a day alone, at midnight|newest '1.1 (2028-02-29)'|$(date -u -d 2028-02-29 +%s)"
  "a release in January, before the leap day|newest '1.1 (2000-01-31 08:09)'|$(date -u -d '2000-01-31 08:09' +%s)"
  "SOURCE_DATE_EPOCH before everything|export SOURCE_DATE_EPOCH=123; git init -q && git add . && git commit -qm c|123"
  "a git checkout, its last commit|git init -q && git add . && GIT_COMMITTER_DATE='2030-05-06T07:08:09Z' git commit -qm c|$(date -u -d 2030-05-06T07:08:09Z +%s)"
  "a tree without git inside another's repository, CHANGELOG|newest '1.1 (2026-12-22 22:30)'; mkdir sub && mv packaging CHANGELOG sub/ && git init -q && git add . && GIT_COMMITTER_DATE='2030-05-06T07:08:09Z' git commit -qm c && cd sub|$(date -u -d '2026-12-22 22:30' +%s)"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name setup expected <<<"$row"
  actual=$(time_of "$setup") || fail "$name: cmake -P failed"
  [ "$actual" = "$expected" ] || fail "$name: $actual, not $expected"
  echo "$name: $actual"
done

# A SOURCE_DATE_EPOCH that is no time stops the build, saying so.
if out=$(time_of "export SOURCE_DATE_EPOCH=yesterday" 2>&1); then
  fail "SOURCE_DATE_EPOCH=yesterday gave $out"
fi
grep -q "SOURCE_DATE_EPOCH is 'yesterday', not seconds since 1970" <<<"$out" ||
  { echo "$out" >&2; fail "SOURCE_DATE_EPOCH=yesterday fails without saying why"; }
