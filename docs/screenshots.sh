#!/usr/bin/env bash
# Retakes the pictures in docs/: the program connected to the simulated
# module under openbox on a 1280x800 screen at 96 dpi, once with the fonts at
# 100 % and once at 125 % (QT_FONT_DPI=120), and at 125 % with the signal
# monitor open beside it (Ctrl+M). scripts/setup installs what it needs; run
# from a build that has hvx5170util and hvx5170-sim:
#   docs/screenshots.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:?usage: docs/screenshots.sh BUILD_DIR}")
for tool in xvfb-run openbox xdotool import; do
  command -v "$tool" >/dev/null || { echo "screenshots: $tool is missing" >&2; exit 1; }
done

shoot() {   # FONT_DPI OUTPUT [monitor]
  xvfb-run -a -s "-screen 0 1280x800x24 -dpi 96" bash -s "$build" "$1" "$(realpath -m "$2")" "${3:-}" <<'SHOT'
set -euo pipefail
build=$1 font_dpi=$2 out=$3 monitor=$4
work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
openbox >/dev/null 2>&1 & pids+=($!)
"$build/tools/sim/hvx5170-sim" --steady --link "$work/hvx" >"$work/sim.out" 2>&1 & pids+=($!)
until [ -e "$work/hvx" ]; do sleep 0.05; done
mkdir -p "$work/config/Quarnex"
printf '[Hvx5170Util]\nComPort=%s\n' "$work/hvx" >"$work/config/Quarnex/hvx5170util.conf"
XDG_CONFIG_HOME="$work/config" HVX5170UTIL_TRACE=1 QT_FONT_DPI=$font_dpi QT_QPA_PLATFORM=xcb \
  "$build/app/hvx5170util" 2>"$work/app.err" & pids+=($!)
until sed -n '/^status: OK$/,$p' "$work/app.err" | grep -qx idle; do sleep 0.05; done
if [ -n "$monitor" ]; then
  xdotool key ctrl+m   # the window manager gave the program the focus
  xdotool search --sync --onlyvisible --name "^Signal monitor$" >/dev/null
  sleep 3   # a dozen readings
fi
sleep 0.5   # the window manager's last redraw
import -window root "$out"
SHOT
}

[ "${2:-}" = monitor-only ] || {
  shoot 96 docs/hvx5170util-96dpi-openbox.png
  shoot 120 docs/hvx5170util-120dpi-1280x800-openbox.png
}
shoot 120 docs/signal-monitor-120dpi-1280x800-openbox.png monitor
echo "screenshots: docs/*-openbox.png retaken"
