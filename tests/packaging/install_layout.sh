#!/usr/bin/env bash
# "cmake --install" into a DESTDIR with the prefix /usr: exactly these files,
# with these modes, each where the FHS and Debian put it; icons of the size
# their folder names; programs that run from where they landed.
# Usage: install_layout.sh BUILD_DIR ROOT
set -euo pipefail
build=$1 root=$2

expected=(
  "755 usr/bin/hvx5170util"
  "755 usr/bin/hvx5170ctl"
  "755 usr/bin/hvx5170-sim"
  "755 usr/bin/hvx5170-exporter"
  "644 usr/lib/systemd/system/hvx5170-exporter.service"
  "644 etc/default/hvx5170-exporter"
  "644 usr/share/man/man1/hvx5170-exporter.1.gz"
  "644 usr/share/man/man1/hvx5170util.1.gz"
  "644 usr/share/man/man1/hvx5170ctl.1.gz"
  "644 usr/share/man/man1/hvx5170-sim.1.gz"
  "644 usr/share/bash-completion/completions/hvx5170ctl"
  "644 usr/share/applications/hvx5170util.desktop"
  "644 usr/share/icons/hicolor/16x16/apps/hvx5170util.png"
  "644 usr/share/icons/hicolor/32x32/apps/hvx5170util.png"
  "644 usr/share/icons/hicolor/48x48/apps/hvx5170util.png"
  "644 usr/share/icons/hicolor/64x64/apps/hvx5170util.png"
  "644 usr/share/icons/hicolor/128x128/apps/hvx5170util.png"
  "644 usr/share/icons/hicolor/256x256/apps/hvx5170util.png"
  "644 usr/share/doc/hvx5170util/copyright"
  "644 usr/share/doc/hvx5170util/changelog.gz"
)

rm -rf "$root"
DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

actual=$(cd "$root" && find . -type f -printf '%m %P\n' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
if [ "$actual" != "$wanted" ]; then
  fail "installed files differ from the expected layout (< expected, > installed):"
  diff <(echo "$wanted") <(echo "$actual") | grep '^[<>]' || true
fi

# A PNG's width and height are the big-endian words at bytes 16 and 20.
for icon in "$root"/usr/share/icons/hicolor/*/apps/hvx5170util.png; do
  [ -f "$icon" ] || continue
  size=$(basename "$(dirname "$(dirname "$icon")")")
  read -r width height < <(od -An -tu1 -j16 -N8 "$icon" |
    awk '{ print $1*16777216 + $2*65536 + $3*256 + $4, $5*16777216 + $6*65536 + $7*256 + $8 }')
  [ "${width}x${height}" = "$size" ] || fail "icon in $size is ${width}x${height}"
done

# Installed programs must not look for libraries in the build tree.
for program in hvx5170util hvx5170ctl hvx5170-sim hvx5170-exporter; do
  file=$root/usr/bin/$program
  [ -f "$file" ] || continue
  if readelf -d "$file" | grep -Eq 'RPATH|RUNPATH'; then
    fail "$program carries a library search path: $(readelf -d "$file" | grep -E 'RPATH|RUNPATH')"
  fi
done
"$root/usr/bin/hvx5170ctl" --version >/dev/null || fail "the installed hvx5170ctl does not run"
"$root/usr/bin/hvx5170-sim" --help >/dev/null || fail "the installed hvx5170-sim does not run"
"$root/usr/bin/hvx5170-exporter" --version >/dev/null || fail "the installed hvx5170-exporter does not run"

for page in "$root"/usr/share/man/man1/*.1.gz; do
  gzip -t "$page" || fail "$page is not gzip-compressed"
done

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/usr/share/applications/hvx5170util.desktop" ||
    fail "the desktop entry does not validate"
fi

[ "$failures" -eq 0 ] && echo "install layout: as expected"
exit $((failures > 0))
