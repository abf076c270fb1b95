#!/usr/bin/env bash
# What tests/chroot.sh keeps between runs, one check per call:
#   chroot_test.sh cached-package CACHE
#       a package kept in the package cache (tests/apt_cache.sh) that is
#       damaged is fetched again or refused by apt with its reason, and
#       never reaches dpkg: a table of damages
#   chroot_test.sh fresh CACHE
#       a base is made by a caller that holds descriptors of its own, and
#       is used again while it is younger than a week; older, it is made
#       again, saying so
#   chroot_test.sh mirror
#       the archive is SHAPES_DEBIAN_MIRROR's when set, else the one this
#       machine's apt sources name; with none there, it says so; of several,
#       the first, saying which were named
# CACHE is where the bases are kept (SHAPES_CHROOT_CACHE), its package
# cache running. Needs root.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/chroot.sh"
. "$here/check.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/shapes-chroot-test.XXXXXX")
trap 'chroot_remove "$work/root" || true; rm -rf "$work"' EXIT

case "$1" in
  cached-package)
    cache=$2
    # The store is the machine's: this case, which damages one of its
    # files, runs alone among the runs of every clone here.
    exec 7>"$cache/apt-cacher-ng/cached-package.lock"
    flock 7
    chroot_make bookworm "$cache" "$work/root" || fail "no bookworm chroot"
    in_chroot() { chroot_check "$work/root" "$@"; }
    in_chroot apt-get update -qq >/dev/null
    # The package's file in the cache's store, kept under its URI's path,
    # and its hash in the release's signed lists.
    uri=$(in_chroot apt-get download --print-uris hello-traditional | cut -d"'" -f2)
    kept="$cache/apt-cacher-ng/cache/${uri#http://}"
    listed=$(in_chroot apt-cache show --no-all-versions hello-traditional | sed -n 's/^SHA256: //p')
    [ -n "$listed" ] || fail "the lists give no SHA256 of hello-traditional"
    # Rows: what is done to the kept file => what apt does with it.
    for row in "nothing => installed" "cut-short => installed" \
      "changed-at-its-size => refused"; do
      damage=${row%% => *} outcome=${row##* => }
      # The kept file as the archive has it, and none in the system's own
      # downloads folder.
      in_chroot sh -c 'apt-get install -y -qq --download-only hello-traditional && apt-get clean' \
        >/dev/null
      [ "$(sha256sum <"$kept" | cut -d' ' -f1)" = "$listed" ] ||
        fail "$row: the cache does not keep the archive's $kept"
      size=$(stat -c %s "$kept")
      case $damage in
        nothing) ;;
        cut-short) truncate -s $((size / 2)) "$kept" ;;
        changed-at-its-size)
          printf '\377' | dd of="$kept" bs=1 seek=$((size / 2)) conv=notrunc status=none
          [ "$(sha256sum <"$kept" | cut -d' ' -f1)" != "$listed" ] ||
            fail "$row: the kept file was not changed"
          ;;
      esac
      status=0
      log=$(chroot_run "$work/root" apt-get install -y -q hello-traditional 2>&1) || status=$?
      installed=$(in_chroot dpkg-query -W -f='${Status}' hello-traditional 2>/dev/null || true)
      case $outcome in
        installed)
          [ $status -eq 0 ] || { echo "$log" >&2; fail "$row: apt-get install failed"; }
          [ "$(in_chroot hello)" = "Hello, world!" ] || fail "$row: the installed hello does not greet"
          [ "$(sha256sum <"$kept" | cut -d' ' -f1)" = "$listed" ] ||
            fail "$row: the cache did not fetch the archive's file again"
          in_chroot apt-get purge -y -qq hello-traditional >/dev/null
          ;;
        refused)
          [ $status -ne 0 ] || fail "$row: apt-get installed the damaged package"
          grep -q "Hash Sum mismatch" <<<"$log" ||
            { echo "$log" >&2; fail "$row: apt did not refuse it for its hash"; }
          [ "$installed" != "install ok installed" ] && ! grep -q "Unpacking hello-traditional" \
            <<<"$log" || fail "$row: the damaged package reached dpkg"
          # The cache fetches it again once its damaged copy is gone.
          rm -f "$kept" "$kept.head"
          ;;
      esac
      echo "$row: $(grep -m1 -E "Hash Sum mismatch|^Setting up hello" <<<"$log")"
    done
    ;;
  fresh)
    # A base made now, in a cache folder of the case's own served by the
    # package cache's store, by a caller that holds descriptors 3 to 9.
    cache=$work/cache
    mkdir -p "$cache"
    ln -s "$2/apt-cacher-ng" "$cache/apt-cacher-ng"
    base=$(exec 3</dev/null 4</dev/null 5</dev/null 6</dev/null 7</dev/null 8</dev/null \
      9</dev/null && chroot_base bookworm "$cache") || fail "no bookworm base"
    [ "$(chroot_base bookworm "$cache" 2>&1)" = "$base" ] || fail "the base made now is made again"
    # A stand-in for the base: the file's age is what is judged.
    copy="$work/base.tar"
    echo "a base" >"$copy"
    chroot_base_fresh "$copy" || fail "a base made now is not used again"
    touch -d '8 days ago' "$copy"
    ! chroot_base_fresh "$copy" 2>"$work/log" || fail "a base of 8 days is used"
    grep -q "older than a week" "$work/log" || fail "nothing said the base is older than a week"
    ! chroot_base_fresh "$work/none.tar" 2>"$work/log" || fail "a missing base is used"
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
    # Sources that name two Debian archives, one of them twice (an apt-get
    # that answers as such sources do): the first is taken, and one line
    # says which were named.
    mkdir "$work/bin"
    printf '%s\n' '#!/bin/sh' 'printf "%s\n" http://a.example.org/debian/ \' \
      '  http://b.example.org/debian/ http://a.example.org/debian/' >"$work/bin/apt-get"
    chmod +x "$work/bin/apt-get"
    taken=$(PATH="$work/bin:$PATH" SHAPES_DEBIAN_MIRROR='' chroot_mirror 2>"$work/log") ||
      fail "no archive taken of two"
    [ "$taken" = http://a.example.org/debian ] || fail "of two archives, $taken was taken"
    [ "$(wc -l <"$work/log")" -eq 1 ] &&
      grep -qF "name 2 Debian archives (http://a.example.org/debian/ http://b.example.org/debian/)" \
        "$work/log" || fail "of two archives, it said: $(cat "$work/log")"
    ;;
  *)
    fail "unknown check $1"
    ;;
esac
