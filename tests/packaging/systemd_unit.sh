#!/usr/bin/env bash
# The exporter's service as systemd reads it, installed with "cmake --install"
# into a tree that also holds the system's own units (the targets it is
# ordered against): systemd-analyze verify has nothing to say, the man page it
# names included, and its exposure stays in systemd's "OK" band.
# Usage: systemd_unit.sh BUILD_DIR ROOT
set -euo pipefail
build=$1 root=$2

rm -rf "$root"
DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
mkdir -p "$root/usr/lib/systemd/system"
cp -an /lib/systemd/system/. "$root/usr/lib/systemd/system/"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

said=$(MANPATH=$root/usr/share/man systemd-analyze verify --root="$root" hvx5170-exporter.service 2>&1) ||
  fail "systemd-analyze verify fails"
[ -z "$said" ] || fail "systemd-analyze verify says: $said"

# Exposure 0.0 to 10.0, as tenths: 1.9 and less is "OK".
systemd-analyze security --offline=yes --root="$root" --threshold=19 hvx5170-exporter.service >"$root/security.txt" 2>&1 ||
  { fail "exposure above OK:"; grep -E '^✗|Overall' "$root/security.txt"; }

[ "$failures" -eq 0 ] && echo "hvx5170-exporter.service: verified, $(grep -o 'exposure level.*' "$root/security.txt")"
exit $((failures > 0))
