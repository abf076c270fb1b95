#!/usr/bin/env bash
# scripts/verify, as a user checks published files against a checkout:
#   verify_test.sh SOURCE
# In a copy of SOURCE's files as they are, whose build/ holds what its
# publisher built there: the .deb and the .tar.gz (scripts/package, the
# maintainer set, as a packager sets it), the source package, the Windows
# zip, a .deb of another maintainer and one made with none. scripts/verify,
# run with a maintainer of its own in the environment, finds each the same
# and leaves the copy's build/ as it was. A .deb whose first member was
# packed at another time is found different, with diffoscope's account of
# it; a file of a name the tree does not build is found different.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/check.sh"
source=$1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree="$work/tree"
copy_source_tree "$source" "$tree" || fail "cannot copy the source tree $source"

# Builds with "$@" in the copy, quietly, failing as $1 does.
publish() {
  "$@" >"$work/publish.log" 2>&1 || { tail -n 40 "$work/publish.log" >&2; fail "$* failed"; }
}
cd "$tree"
SHAPES_PACKAGE_MAINTAINER="shapes-demo package tests <package-tests@example.org>" \
  publish scripts/package
publish scripts/package --source
publish scripts/windows
SHAPES_PACKAGE_MAINTAINER="shapes-demo other tests <other-tests@example.org>" \
  publish scripts/package "$work/other-maintainer"
(unset DEBFULLNAME NAME DEBEMAIL EMAIL SHAPES_PACKAGE_MAINTAINER
  publish scripts/package "$work/no-maintainer")
published=(build/packages/* build/windows/*-win64.zip "$work"/other-maintainer/packages/*.deb
  "$work"/no-maintainer/packages/*.deb)
[ ${#published[@]} -eq 6 ] || fail "the builds made '${published[*]}', not a .deb, a .tar.gz, a" \
  "source package, a zip and two .debs"

# The build folder's files and folders, their modes and times, and what
# the files hold.
snapshot() {
  (cd "$tree/build" && find . -printf '%y %m %T@ %p\n' | sort && find . -type f -print0 | sort -z |
    xargs -0 sha256sum)
}
before=$(snapshot)
if ! out=$(DEBFULLNAME="Someone Else" DEBEMAIL=someone@example.org \
  scripts/verify "${published[@]}" 2>&1); then
  echo "$out" >&2
  fail "scripts/verify finds the files this tree makes different"
fi
echo "$out"
[ "$(grep -c '^same: ' <<<"$out")" = 6 ] || fail "not one 'same:' line for each published file"
[ "$(snapshot)" = "$before" ] ||
  { diff <(echo "$before") <(snapshot) | head -n 20 >&2; fail "scripts/verify changed build/"; }

# The .deb's first ar member (debian-binary) dated 0: its header's date
# field is 12 bytes at offset 24.
deb=$(ls build/packages/*.deb)
mkdir "$work/other"
cp "$deb" "$work/other/"
printf '%-12s' 0 | dd of="$work/other/$(basename "$deb")" bs=1 seek=24 conv=notrunc status=none
cp build/packages/*-Linux.tar.gz "$work/other/shapes-demo-0.0-Linux.tar.gz"
status=0
out=$(scripts/verify "$work"/other/* 2>&1) || status=$?
echo "$out"
[ $status = 1 ] || fail "scripts/verify exits $status on packages that differ, not 1"
grep -q "^DIFFERENT: $(basename "$deb") is not what " <<<"$out" || fail "the changed .deb is not called different"
grep -q "debian-binary" <<<"$out" || fail "diffoscope's account does not name the changed member"
grep -q "^DIFFERENT: shapes-demo-0.0-Linux.tar.gz: .* builds no file of that name" <<<"$out" ||
  fail "a package of another name is not called different"
