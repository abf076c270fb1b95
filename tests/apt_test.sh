#!/usr/bin/env bash
# apt as scripts/lib.sh runs it. apt-get update (apt_update) while another
# update holds the lock of apt's lists folder: it waits for that update to
# end, saying so in one line, and then updates; apt's other failures end it
# at once. An install (ensure_packages) that dpkg fails: its status is
# dpkg's, and dpkg's reason is shown.
#   apt_test.sh SOURCE
# apt works in folders of the test's own (APT_CONFIG): its lists, its cache,
# its sources, its dpkg status and logs. The other update is apt-get's own,
# held inside its lists' lock by a file source whose Release is a pipe that
# no one writes. Needs root (a skip, check.sh's, otherwise).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/check.sh"

[ $# -eq 1 ] || fail "usage: apt_test.sh SOURCE"
# apt_update runs apt-get through sudo for anyone but root.
[ "$(id -u)" -eq 0 ] || skip "apt_update is run as root here, as CI runs it; this is uid $(id -u)"
root=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/shapes-apt-update.XXXXXX")
holder="" ender=""
# What it started ends with it.
trap 'kill $holder $ender 2>/dev/null || true; wait; rm -rf "$work"' EXIT
mkdir -p "$work/lists/partial" "$work/cache" "$work/parts" "$work/repo" "$work/state" \
  "$work/log" "$work/dpkg"
mkfifo "$work/repo/InRelease" "$work/repo/Release"
echo "deb [trusted=yes] file:$work/repo ./" >"$work/held.list"
: >"$work/none.list"
# The settings of the test's apt, and of the update that holds the lock.
config() {
  printf 'Dir::State::Lists "%s";\nDir::Cache "%s";\nDir::Etc::SourceParts "%s";\n' \
    "$work/lists" "$work/cache" "$work/parts"
  printf 'Dir::Etc::SourceList "%s";\nAPT::Sandbox::User "root";\n' "$1"
  printf 'Dir::State "%s";\nDir::State::status "%s";\nDir::Log "%s";\nDir::Bin::dpkg "%s";\n' \
    "$work/state" "$work/dpkg/status" "$work/log" "$work/dpkg.sh"
  # (Not the system's debconf: the test's dpkg has nothing installed.)
  echo '#clear DPkg::Pre-Install-Pkgs;'
}
: >"$work/dpkg/status"
# The test's dpkg: dpkg itself, but for an install, which it fails as dpkg
# does, its reason where apt shows dpkg's (standard output, apt's terminal).
cat >"$work/dpkg.sh" <<'DPKG'
#!/bin/sh
for arg; do
  case $arg in
    --unpack | --install | --configure)
      echo "dpkg: error processing archive shapes-fails (--unpack): no space left on device"
      exit 1
      ;;
  esac
done
exec dpkg "$@"
DPKG
chmod 755 "$work/dpkg.sh"
config "$work/none.list" >"$work/apt.conf"
config "$work/held.list" >"$work/held.conf"

# Runs scripts/lib.sh's function $1 with the rest as its arguments, with
# the test's apt; prints what it said, then its status.
lib() {
  local said status=0
  said=$(APT_CONFIG="$work/apt.conf" bash -c 'root=$1; . "$1/scripts/lib.sh"; "${@:2}"' \
    bash "$root" "$@" 2>&1) || status=$?
  printf '%s\n%s\n' "$said" "$status"
}
update() { lib apt_update; }

out=$(update)
[ "$out" = $'\n0' ] || fail "with no other update, apt_update said: $out"
echo "with no other update: status 0, nothing said"

# The other update, once it holds the lock (/proc/locks names the file's
# inode); it is ended 3 s after apt_update starts.
APT_CONFIG="$work/held.conf" apt-get update -qq >"$work/held.out" 2>&1 &
holder=$!
: >"$work/lists/lock"
inode=$(stat -c %i "$work/lists/lock")
for _ in $(seq 600); do
  grep -q ":$inode " /proc/locks && break
  kill -0 "$holder" 2>/dev/null || fail "the holding update ended: $(cat "$work/held.out")"
  sleep 0.1
done
grep -q ":$inode " /proc/locks || fail "the holding update took no lock on $work/lists/lock in 60 s"
(sleep 3 && kill "$holder") &
ender=$!
start=$SECONDS
out=$(update)
waited=$((SECONDS - start))
status=$(tail -n 1 <<<"$out")
said=$(sed '$d' <<<"$out")
[ "$status" = 0 ] || fail "apt_update, while another update held the lock: status $status, '$said'"
[ "$(wc -l <<<"$said")" -eq 1 ] &&
  grep -q "^apt-get update: Could not get lock $work/lists/lock\. .*; trying again each second" <<<"$said" ||
  fail "apt_update, while another update held the lock, said '$said', not one line of its wait"
[ "$waited" -ge 2 ] || fail "apt_update took $waited s; the lock was held for 3"
echo "while another update held the lock: status 0 after $waited s, having said '$said'"
wait "$ender" "$holder" || true
holder="" ender=""

# Another failure is not waited out.
echo "deb [trusted=yes] file:$work/none ./" >"$work/none.list"
start=$SECONDS
out=$(update)
status=$(tail -n 1 <<<"$out")
[ "$status" != 0 ] || fail "apt_update passed over a source that is not there: $out"
[ $((SECONDS - start)) -lt 10 ] || fail "apt_update waited out a failure that is not the lock's"
! grep -q "trying again" <<<"$out" || fail "apt_update waited out a failure that is not the lock's: $out"
echo "a source that is not there: status $status at once"

# An install that dpkg fails, from a file source of one package.
mkdir -p "$work/pool/DEBIAN"
printf '%s\n' "Package: shapes-fails" "Version: 1" "Architecture: all" \
  "Maintainer: tests <tests@localhost>" "Description: fails to install" \
  >"$work/pool/DEBIAN/control"
dpkg-deb -b "$work/pool" "$work/repo/shapes-fails.deb" >/dev/null
deb=$work/repo/shapes-fails.deb
{
  cat "$work/pool/DEBIAN/control"
  echo "Filename: ./shapes-fails.deb"
  echo "Size: $(stat -c %s "$deb")"
  echo "SHA256: $(sha256sum "$deb" | cut -d ' ' -f 1)"
} >"$work/repo/Packages"
rm "$work/repo/InRelease" "$work/repo/Release"
echo "deb [trusted=yes] file:$work/repo ./" >"$work/none.list"
out=$(lib ensure_packages shapes-fails)
status=$(tail -n 1 <<<"$out")
[ "$status" != 0 ] || fail "ensure_packages passed over an install that dpkg failed: $out"
grep -q "^dpkg: error processing archive shapes-fails (--unpack): no space left on device$" \
  <<<"$out" || fail "ensure_packages, for an install that dpkg failed, did not show dpkg's reason: $out"
echo "an install that dpkg failed: status $status, dpkg's reason shown"
