#!/usr/bin/env bash
# What tests/chroot.sh keeps between runs, one check per call:
#   chroot_test.sh kept-package CACHE
#       a package kept in apt's downloads folder that differs from the
#       archive's, at the same size (apt alone would take it), is
#       downloaded again before dpkg unpacks it, and the system gets the
#       archive's
#   chroot_test.sh fresh CACHE
#       a base is used again while it is younger than a week and its
#       release's archive serves the InRelease it was made from; older, or
#       made from another InRelease, it is made again
#   chroot_test.sh mirror
#       the archive is SHAPES_DEBIAN_MIRROR's when set, else the one this
#       machine's apt sources name; with none there, it says so
# CACHE is where the bases are kept (SHAPES_CHROOT_CACHE). Needs root.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/chroot.sh"
. "$here/check.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/shapes-chroot-test.XXXXXX")
trap 'chroot_remove "$work/root" || true; rm -rf "$work"' EXIT

case "$1" in
  kept-package)
    cache=$2
    chroot_make bookworm "$cache" "$work/root" || fail "no bookworm chroot"
    archives="$work/archives"
    in_chroot() { chroot_check "$work/root" "$archives" "$@"; }
    in_chroot apt-get update -qq >/dev/null
    in_chroot apt-get install -y -qq --download-only hello-traditional >/dev/null
    deb=$(ls "$archives"/hello-traditional_*.deb)
    good=$(sha256sum <"$deb")
    # One byte of the kept package changed: its size stays.
    size=$(stat -c %s "$deb")
    printf '\377' | dd of="$deb" bs=1 seek=$((size / 2)) conv=notrunc status=none
    [ "$(sha256sum <"$deb")" != "$good" ] && [ "$(stat -c %s "$deb")" = "$size" ] ||
      fail "the kept package was not changed at its size"
    log=$(in_chroot apt-get install -y -q hello-traditional 2>&1) ||
      fail "apt-get install failed on a changed kept package"
    grep -q "the kept $(basename "$deb") differs from the archive's" <<<"$log" ||
      fail "nothing said that the kept $(basename "$deb") differs from the archive's"
    [ "$(sha256sum <"$deb")" = "$good" ] || fail "the kept package is still not the archive's"
    [ "$(in_chroot hello)" = "Hello, world!" ] || fail "the installed hello does not greet"
    ;;
  fresh)
    cache=$2
    base=$(chroot_base bookworm "$cache") || fail "no bookworm base"
    mirror=$(chroot_mirror)
    # A stand-in for the base: the file's age and the recorded hash are
    # what is judged.
    copy="$work/base.tar"
    echo "a base" >"$copy"
    cp "$base.inrelease" "$copy.inrelease"
    chroot_base_fresh "$copy" bookworm "$mirror" || fail "a base made now is not used again"
    touch -d '8 days ago' "$copy"
    ! chroot_base_fresh "$copy" bookworm "$mirror" 2>"$work/log" || fail "a base of 8 days is used"
    grep -q "older than a week" "$work/log" || fail "nothing said the base is older than a week"
    touch "$copy"
    sha256sum </dev/null | cut -d' ' -f1 >"$copy.inrelease"
    ! chroot_base_fresh "$copy" bookworm "$mirror" 2>"$work/log" ||
      fail "a base made from another InRelease is used"
    grep -q "archive has moved on" "$work/log" || fail "nothing said the archive has moved on"
    ;;
  mirror)
    [ "$(SHAPES_DEBIAN_MIRROR=http://mirror.example.org/debian/ chroot_mirror)" = \
      http://mirror.example.org/debian ] || fail "SHAPES_DEBIAN_MIRROR is not the archive"
    own=$(SHAPES_DEBIAN_MIRROR='' chroot_mirror) || fail "no archive in this machine's apt sources"
    grep -rqsF "$own" /etc/apt/sources.list /etc/apt/sources.list.d ||
      fail "$own is not in this machine's apt sources"
    # apt with no sources at all.
    mkdir "$work/parts"
    printf '%s\n' "Dir::Etc::sourcelist \"$work/none.list\";" \
      "Dir::Etc::sourceparts \"$work/parts\";" >"$work/apt.conf"
    ! APT_CONFIG="$work/apt.conf" SHAPES_DEBIAN_MIRROR='' chroot_mirror 2>"$work/log" ||
      fail "an archive was found with no apt sources"
    grep -q "set SHAPES_DEBIAN_MIRROR" "$work/log" || fail "nothing said how to name an archive"
    ;;
  *)
    fail "unknown check $1"
    ;;
esac
