#!/usr/bin/env bash
# copy_source_tree (tests/check.sh), on a repository of each kind of file:
# the copy holds the tracked files as they are now and the new ones not
# ignored, and neither the deleted nor the ignored ones nor .git; modes and
# links stay.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/check.sh"
git=$(tool git)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
src="$work/src"
mkdir -p "$src/dir"
cd "$src"
"$git" init -q
printf 'build/\n' >.gitignore
echo kept >kept
echo old >changed
echo gone >deleted
echo run >dir/script
chmod 755 dir/script
ln -s kept link
"$git" add -A
"$git" -c user.name=tests -c user.email=tests@example.org commit -qm tree
echo new >changed
rm deleted
echo added >"dir/new file"
mkdir build
echo built >build/output

copy_source_tree "$src" "$work/copy" || fail "copy_source_tree failed"
cd "$work/copy"
same_files=$(find . -mindepth 1 \( -type f -o -type l \) | sort | xargs -d '\n' echo)
[ "$same_files" = "./.gitignore ./changed ./dir/new file ./dir/script ./kept ./link" ] ||
  fail "the copy holds '$same_files'"
[ "$(cat changed)" = new ] || fail "the copy holds the committed changed file, not the tree's"
[ -x dir/script ] || fail "the copy's script lost its mode"
[ "$(readlink link)" = kept ] || fail "the copy's link is not the link"
