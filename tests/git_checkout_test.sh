#!/usr/bin/env bash
# The time of a git checkout (packaging/release.cmake) where git cannot read
# it: for each row, a copy of SOURCE's modules made a checkout git cannot
# read, asked three ways. The script (cmake -P, as scripts/package asks) and
# a published build's configure (SHAPES_PUBLISHED) stop, in one line that
# carries git's own reason; a build for use here configures, warning once
# with that reason and saying it takes CHANGELOG's time. A checkout git
# reads gives its last commit's time all three ways.
#   git_checkout_test.sh SOURCE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/check.sh"

[ $# -eq 1 ] || fail "usage: git_checkout_test.sh SOURCE"
source=$(cd "$1" && pwd)
work=$(mktemp -d /tmp/shapes-git-checkout.XXXXXX)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
mkdir "$work/home"
# Each case runs with this environment alone: no SOURCE_DATE_EPOCH, which
# would pass git by, and no one's git configuration (safe.directory).
clean=(env -i "PATH=$PATH" "HOME=$work/home" GIT_CONFIG_NOSYSTEM=1 LANG=C.UTF-8
       GIT_AUTHOR_NAME=tests GIT_AUTHOR_EMAIL=tests@example.org
       GIT_COMMITTER_NAME=tests GIT_COMMITTER_EMAIL=tests@example.org
       GIT_COMMITTER_DATE=2030-05-06T07:08:09Z)
committed=$(date -u -d 2030-05-06T07:08:09Z +%s)
# The git that makes the checkouts, as the configure found it; the module
# under test finds its own.
git=$(tool git)

# Another owner: the checkout given to another user, where this is root;
# else git's own stand-in for that (GIT_TEST_ASSUME_DIFFERENT_OWNER).
if [ "$(id -u)" = 0 ]; then
  other='git init -q && git add . && git commit -qm c && chown -R 4242:4242 .'
  echo "another owner: the checkout chowned to uid 4242"
else
  other='git init -q && git add . && git commit -qm c && export GIT_TEST_ASSUME_DIFFERENT_OWNER=1'
  echo "another owner: GIT_TEST_ASSUME_DIFFERENT_OWNER=1 (not root, so no chown)"
fi

# Each row: its name, the shell code that makes the tree (run in it, in the
# clean environment) and what the one line says after "The time of the git
# checkout TREE: ", TREE standing for the tree; "time" for a checkout that
# gives its commit's time.
rows=(
  "a checkout git reads|git init -q && git add . && git commit -qm c|time"
  "another owner|$other|git rev-parse --show-toplevel: status 128, \"fatal: detected dubious ownership in repository at 'TREE'\""
  "an empty .git|mkdir .git|git rev-parse --show-toplevel: status 128, \"fatal: not a git repository (or any of the parent directories): .git\""
  "an empty .git inside another repository|mkdir .git && cd .. && git init -q && cd tree|git reads TREE/.git as no repository: it names '${work}/ROW'"
  "a .git file pointing nowhere|echo 'gitdir: /nowhere/.git' >.git|git rev-parse --show-toplevel: status 128, \"fatal: not a git repository: /nowhere/.git\""
  "no commits|git init -q -b main|git log -1 --format=%ct: status 128, \"fatal: your current branch 'main' does not have any commits yet\""
)
failures=0 count=0
for row in "${rows[@]}"; do
  IFS='|' read -r name setup expected <<<"$row"
  count=$((count + 1))
  top=$work/$count
  tree=$top/tree
  mkdir -p "$tree"
  cp -r "$source/packaging" "$source/cmake" "$source/CHANGELOG" "$tree/"
  # The smallest project that includes the module, as the build does.
  printf '%s\n' 'cmake_minimum_required(VERSION 3.21)' 'project(shapes_demo LANGUAGES NONE)' \
    'include(packaging/release.cmake)' 'message(STATUS "time ${SHAPES_SOURCE_DATE_EPOCH}")' \
    >"$tree/CMakeLists.txt"
  maker="git() { \"\$GIT\" \"\$@\"; }; set -e; $setup; true"
  (cd "$tree" && "${clean[@]}" "GIT=$git" bash -c "$maker") >/dev/null 2>&1 ||
    fail "$name: the tree could not be made ($setup)"
  env_extra=()
  [[ $setup == *GIT_TEST_ASSUME_DIFFERENT_OWNER* ]] && env_extra=(GIT_TEST_ASSUME_DIFFERENT_OWNER=1)
  expected=${expected//TREE/$tree}
  expected=${expected//ROW/$count}
  line="The time of the git checkout $tree: $expected"
  wrong=()
  script=$(cd "$tree" && "${clean[@]}" "${env_extra[@]}" cmake -P packaging/release.cmake 2>&1) &&
    script_status=0 || script_status=$?
  said=$(tr -s ' \n' '  ' <<<"$script")
  for published in ON OFF; do
    build=$top/build-$published
    log=$("${clean[@]}" "${env_extra[@]}" cmake -S "$tree" -B "$build" \
      -DSHAPES_PUBLISHED=$published 2>&1) && status=0 || status=$?
    declare "log_$published=$log" "status_$published=$status"
  done
  if [ "$expected" = time ]; then
    [ $script_status = 0 ] && [ "$script" = "$committed" ] || wrong+=("the script said: $said")
    for published in ON OFF; do
      log=log_$published status=status_$published
      [ "${!status}" = 0 ] && grep -q -- "-- time $committed\$" <<<"${!log}" ||
        wrong+=("the configure (SHAPES_PUBLISHED=$published) said:" "$(tr -s ' \n' '  ' <<<"${!log}")")
    done
  else
    [ $script_status != 0 ] && [[ $said == *"$line"* ]] ||
      wrong+=("the script (status $script_status) said: $said")
    published_said=$(tr -s ' \n' '  ' <<<"$log_ON")
    [ "$status_ON" != 0 ] && [[ $published_said == *"$line"* ]] ||
      wrong+=("the published configure (status $status_ON) said: $published_said")
    local_said=$(tr -s ' \n' '  ' <<<"$log_OFF")
    warnings=$(grep -c '^CMake Warning' <<<"$log_OFF" || true)
    [ "$status_OFF" = 0 ] && [ "$warnings" = 1 ] &&
      [[ $local_said == *"$line: the packages of this build take CHANGELOG's time"* ]] ||
      wrong+=("the local configure (status $status_OFF, $warnings warnings) said: $local_said")
  fi
  if [ ${#wrong[@]} -gt 0 ]; then
    failures=$((failures + 1))
    echo "$name: expected '$line'" >&2
    printf '  %s\n' "${wrong[@]}" >&2
  else
    echo "$name: as expected"
  fi
done
[ $failures -eq 0 ] || fail "$failures of ${#rows[@]} checkouts read otherwise"
echo "${#rows[@]} checkouts: each read, or refused with git's reason as its build asks"
