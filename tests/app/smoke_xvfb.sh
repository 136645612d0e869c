#!/usr/bin/env bash
# The real program on a virtual X server against the real simulator: it must
# show "OK" in its status field and finish its first refresh; the screen is
# then saved.   smoke_xvfb.sh PROGRAM SIMULATOR SCREENSHOT.png
set -euo pipefail
program=$1 simulator=$2 screenshot=$3

work=$(mktemp -d)
sim_pid=""
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$simulator" --steady --link "$work/hvx" >"$work/sim.out" 2>&1 &
sim_pid=$!
for _ in $(seq 100); do [ -e "$work/hvx" ] && break; sleep 0.05; done
[ -e "$work/hvx" ] || { echo "simulator did not start"; cat "$work/sim.out"; exit 1; }

mkdir -p "$work/config/Quarnex"
printf '[Hvx5170Util]\nComPort=%s\n' "$work/hvx" >"$work/config/Quarnex/$(basename "$program").conf"

# Inside the virtual display: start the program, wait for the end of its
# connection flow after "OK", save the screen, close the program.
cat >"$work/inside.sh" <<'INSIDE'
set -euo pipefail
program=$1 work=$2 screenshot=$3
XDG_CONFIG_HOME="$work/config" HVX5170UTIL_TRACE=1 QT_QPA_PLATFORM=xcb "$program" 2>"$work/app.err" &
app=$!
for _ in $(seq 400); do
  sed -n '/^status: OK$/,$p' "$work/app.err" | grep -qx idle && break
  kill -0 "$app" 2>/dev/null || break
  sleep 0.05
done
status=0
if sed -n '/^status: OK$/,$p' "$work/app.err" | grep -qx idle; then
  import -window root -trim +repage "$screenshot"
else
  echo "no \"OK\" from the program:"; cat "$work/app.err"; status=1
fi
kill "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true
exit $status
INSIDE
xvfb-run -a -s "-screen 0 1280x800x24" bash "$work/inside.sh" "$program" "$work" "$screenshot"
echo "screenshot: $screenshot"
