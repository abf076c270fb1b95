#!/usr/bin/env bash
# apt-get update (apt_update in scripts/lib.sh) while another update holds
# the lock of apt's lists folder: it waits for that update to end, saying
# so in one line, and then updates; apt's other failures end it at once.
#   apt_update_test.sh SOURCE
# apt works in folders of the test's own (APT_CONFIG): its lists, its cache
# and its sources. The other update is apt-get's own, held inside its
# lists' lock by a file source whose Release is a pipe that no one writes.
# Needs root (a skip, check.sh's, otherwise).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/check.sh"

[ $# -eq 1 ] || fail "usage: apt_update_test.sh SOURCE"
# apt_update runs apt-get through sudo for anyone but root.
[ "$(id -u)" -eq 0 ] || skip "apt_update is run as root here, as CI runs it; this is uid $(id -u)"
root=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/shapes-apt-update.XXXXXX")
holder="" ender=""
# What it started ends with it.
trap 'kill $holder $ender 2>/dev/null || true; wait; rm -rf "$work"' EXIT
mkdir -p "$work/lists/partial" "$work/cache" "$work/parts" "$work/repo"
mkfifo "$work/repo/InRelease" "$work/repo/Release"
echo "deb [trusted=yes] file:$work/repo ./" >"$work/held.list"
: >"$work/none.list"
# The settings of the test's apt, and of the update that holds the lock.
config() {
  printf 'Dir::State::Lists "%s";\nDir::Cache "%s";\nDir::Etc::SourceParts "%s";\n' \
    "$work/lists" "$work/cache" "$work/parts"
  printf 'Dir::Etc::SourceList "%s";\nAPT::Sandbox::User "root";\n' "$1"
}
config "$work/none.list" >"$work/apt.conf"
config "$work/held.list" >"$work/held.conf"

# Runs apt_update as scripts/lib.sh has it, with the test's apt; prints what
# it said, then its status.
update() {
  local said status=0
  said=$(APT_CONFIG="$work/apt.conf" bash -c 'root=$1; . "$1/scripts/lib.sh"; apt_update' \
    bash "$root" 2>&1) || status=$?
  printf '%s\n%s\n' "$said" "$status"
}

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
