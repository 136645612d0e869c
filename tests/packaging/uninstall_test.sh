#!/usr/bin/env bash
# "cmake --install" twice into a DESTDIR, then the uninstall target: nothing of
# the installation is left, not even an empty folder, and what was there
# before (a folder holding another package's page) stays as it was.
# Usage: uninstall_test.sh BUILD_DIR ROOT
set -euo pipefail
build=$1 root=$2

rm -rf "$root"
mkdir -p "$root/usr/share/man/man1"
echo "another package's page" >"$root/usr/share/man/man1/other.1.gz"
before=$(cd "$root" && find . -mindepth 1 | sort)

DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null   # again: nothing forgotten
[ -f "$root/usr/bin/hvx5170ctl" ] || { echo "FAIL: the installation put no hvx5170ctl in place"; exit 1; }

DESTDIR=$root cmake --build "$build" --target uninstall >/dev/null

after=$(cd "$root" && find . -mindepth 1 | sort)
if [ "$after" != "$before" ]; then
  echo "FAIL: the uninstall left this behind (< before installing, > after uninstalling):"
  diff <(echo "$before") <(echo "$after") | grep '^[<>]' || true
  exit 1
fi
[ "$(cat "$root/usr/share/man/man1/other.1.gz")" = "another package's page" ] ||
  { echo "FAIL: another package's file was changed"; exit 1; }
echo "uninstall: leaves nothing"
