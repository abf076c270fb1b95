#!/bin/sh
# The kiosk's unit as an install of this build puts it among the examples
# passes `systemd-analyze verify`: status 0 and nothing said, since it only
# warns about what it ignores (an unknown key, say); and the program it
# runs under cage is the one that install put in place.
# Arguments: SYSTEMD_ANALYZE BUILD.
analyze=$1 build=$2
case $analyze in
  "" | *-NOTFOUND) echo "no systemd-analyze: install systemd" >&2; exit 1 ;;
esac
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
prefix=/opt/shapes-kiosk
DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >/dev/null || exit 1
unit=$stage$prefix/share/doc/shapes-demo/examples/shapes-kiosk.service
[ -f "$unit" ] || { echo "the install has no $unit" >&2; exit 1; }
said=$("$analyze" verify "$unit" 2>&1)
status=$?
if [ "$status" -ne 0 ] || [ -n "$said" ]; then
  echo "systemd-analyze verify $unit: status $status${said:+, said:}" >&2
  [ -z "$said" ] || printf '%s\n' "$said" >&2
  exit 1
fi
echo "systemd-analyze verify $unit: status 0, nothing said"
program=$(sed -n 's/^ExecStart=.* -- //p' "$unit")
if [ "$program" != "$prefix/bin/shapes-demo" ] || ! [ -x "$stage$program" ]; then
  echo "the unit runs '$program', not the installed $prefix/bin/shapes-demo" >&2
  exit 1
fi
echo "the unit runs the installed $program"
