#!/bin/sh
# The kiosk's unit passes `systemd-analyze verify`: status 0 and nothing
# said, since it only warns about what it ignores (an unknown key, say).
# Arguments: SYSTEMD_ANALYZE UNIT.
analyze=$1 unit=$2
case $analyze in
  "" | *-NOTFOUND) echo "no systemd-analyze: install systemd" >&2; exit 1 ;;
esac
said=$("$analyze" verify "$unit" 2>&1)
status=$?
if [ "$status" -ne 0 ] || [ -n "$said" ]; then
  echo "systemd-analyze verify $unit: status $status${said:+, said:}" >&2
  [ -z "$said" ] || printf '%s\n' "$said" >&2
  exit 1
fi
echo "systemd-analyze verify $unit: status 0, nothing said"
