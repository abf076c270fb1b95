#!/usr/bin/env bash
# scripts/verify, as a user checks published packages against a checkout:
#   verify_test.sh SOURCE
# The packages scripts/package makes of SOURCE (the maintainer set, as a
# packager sets it) are found the same; a .deb whose first member was
# packed at another time is found different, with diffoscope's account of
# it; a file of a name the tree does not build is found different.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/check.sh"
source=$1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
SHAPES_PACKAGE_MAINTAINER="shapes-demo package tests <package-tests@example.org>" \
  "$source/scripts/package" "$work/published" >/dev/null
published=("$work"/published/packages/*)
[ ${#published[@]} -eq 2 ] || fail "scripts/package made '${published[*]}', not a .deb and a .tar.gz"

if ! out=$("$source/scripts/verify" "${published[@]}" 2>&1); then
  echo "$out" >&2
  fail "scripts/verify finds the packages this tree makes different"
fi
echo "$out"
[ "$(grep -c '^same: ' <<<"$out")" = 2 ] || fail "not one 'same:' line for each package"

# The .deb's first ar member (debian-binary) dated 0: its header's date
# field is 12 bytes at offset 24.
deb=$(ls "$work"/published/packages/*.deb)
mkdir "$work/other"
cp "$deb" "$work/other/"
printf '%-12s' 0 | dd of="$work/other/$(basename "$deb")" bs=1 seek=24 conv=notrunc status=none
cp "$work"/published/packages/*.tar.gz "$work/other/shapes-demo-0.0-Linux.tar.gz"
status=0
out=$("$source/scripts/verify" "$work"/other/* 2>&1) || status=$?
echo "$out"
[ $status = 1 ] || fail "scripts/verify exits $status on packages that differ, not 1"
grep -q "^DIFFERENT: $(basename "$deb") is not what " <<<"$out" || fail "the changed .deb is not called different"
grep -q "debian-binary" <<<"$out" || fail "diffoscope's account does not name the changed member"
grep -q "^DIFFERENT: shapes-demo-0.0-Linux.tar.gz: .* builds no file of that name" <<<"$out" ||
  fail "a package of another name is not called different"
