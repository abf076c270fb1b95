#!/usr/bin/env bash
# The clean systems' package cache: apt-cacher-ng on the loopback, its
# store in the machine's cache folder, through which every clean system
# and every base gets its packages. apt in each system checks every file
# it is served against the release's signed lists, as from the archive
# itself, so a kept file that was damaged never reaches dpkg:
#   apt_cache.sh start STORE [OWNER]
#       serves STORE on the loopback, starting apt-cacher-ng unless it
#       already serves it, writes its address for apt (a proxy's URL) to
#       STORE/proxy and holds it for the process OWNER (the caller's
#       parent, ctest, when not given) until `stop` or OWNER's end
#   apt_cache.sh stop STORE [OWNER]
#       lets go of OWNER's hold; the last holder's stop ends the server and
#       removes STORE/proxy
# Runs of the tests in several clones of this machine share the one
# server: each holds it while it runs, and the last to go stops it. A run
# killed before its stop leaves it serving until another run's stop.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/check.sh"

[ $# -ge 2 ] || fail "usage: apt_cache.sh start|stop STORE [OWNER]"
command=$1 store=$2 owner=${3:-$PPID}
mkdir -p "$store/holds"
pidfile="$store/apt-cacher-ng.pid"
# A port of the store's own, from its path, so that two stores on one
# machine (another SHAPES_CACHE_DIR) do not meet: 3143 to 4142, above
# apt-cacher-ng's own 3142, where a machine's own may serve.
port=$((3143 + $(printf '%s' "$store" | cksum | cut -d' ' -f1) % 1000))

# The server's process, when one runs that serves this store.
server() {
  local pid
  pid=$(cat "$pidfile" 2>/dev/null) && [ -n "$pid" ] &&
    [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = apt-cacher-ng ] && echo "$pid"
}

# Whether apt-cacher-ng answers on 127.0.0.1:$1 (its report page).
answers() {
  local reply
  reply=$(exec 2>/dev/null 3<>"/dev/tcp/127.0.0.1/$1" &&
    printf 'GET /acng-report.html HTTP/1.0\r\n\r\n' >&3 && timeout 5 cat <&3) &&
    grep -q 'Apt-Cacher-NG' <<<"$reply"
}

# Starting and stopping take turns.
exec 8>"$store/start.lock"
flock 8
case "$command" in
  start)
    # The hold: a shared lock on users.lock for as long as OWNER lives.
    # It is not this script's child, so that it outlives the start.
    # (One process holds it: the sleeps it waits on do not inherit the lock.)
    setsid bash -c 'exec 9>>"$1"; flock -s 9; while kill -0 "$2" 2>/dev/null; do sleep 2 9<&-; done' \
      hold "$store/users.lock" "$owner" </dev/null >/dev/null 2>&1 8>&- &
    echo $! >"$store/holds/$owner"
    if [ -n "$(server)" ]; then
      # The port it was started on, should the rule above change.
      port=$(sed -n 's|^http://127\.0\.0\.1:\([0-9]*\)$|\1|p' "$store/proxy" 2>/dev/null) &&
        [ -n "$port" ] || fail "the apt-cacher-ng of $store ($(server)) left no address in $store/proxy"
      answers "$port" || fail "the apt-cacher-ng of $store ($(server)) does not answer on port $port"
      echo "apt-cacher-ng $(server) already serves $store on 127.0.0.1:$port"
      exit 0
    fi
    mkdir -p "$store/conf" "$store/cache" "$store/log"
    # A configuration of its own: plain proxy mode, every archive's files
    # under its host's name; nothing of the machine's own apt-cacher-ng.
    printf '%s\n' "CacheDir: $store/cache" "LogDir: $store/log" "Port: $port" \
      "BindAddress: 127.0.0.1" "PidFile: $pidfile" "ReportPage: acng-report.html" \
      "ForeGround: 1" "ExThreshold: 4" >"$store/conf/acng.conf"
    command -v apt-cacher-ng >/dev/null || fail "apt-cacher-ng is not installed"
    setsid apt-cacher-ng -c "$store/conf" </dev/null >>"$store/log/server.log" 2>&1 8>&- &
    server=$!
    # Ready at once here; 30 s is the start's real limit, not a guess of its pace.
    deadline=$((SECONDS + 30))
    until answers "$port"; do
      kill -0 "$server" 2>/dev/null || {
        tail -n 5 "$store/log/server.log" >&2
        fail "apt-cacher-ng ended at its start (is port $port another's?)"
      }
      [ $SECONDS -lt $deadline ] || fail "apt-cacher-ng does not answer on port $port after 30 s"
      sleep 0.2
    done
    echo "apt-cacher-ng $server serves $store on 127.0.0.1:$port"
    echo "http://127.0.0.1:$port" >"$store/proxy"
    ;;
  stop)
    hold=$(cat "$store/holds/$owner" 2>/dev/null) || fail "$owner holds no hold on $store"
    kill "$hold" 2>/dev/null || true
    rm -f "$store/holds/$owner"
    # Once the hold's lock is let go, an exclusive lock is had only when no
    # one else holds it.
    while kill -0 "$hold" 2>/dev/null; do sleep 0.1; done
    if flock -xn "$store/users.lock" true; then
      rm -f "$store/proxy"
      pid=$(server) || { echo "no apt-cacher-ng serves $store"; exit 0; }
      kill "$pid"
      while kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
      echo "apt-cacher-ng $pid stopped"
    else
      echo "apt-cacher-ng $(server || true) goes on serving the other runs that hold it"
    fi
    ;;
  *)
    fail "unknown command $command"
    ;;
esac
