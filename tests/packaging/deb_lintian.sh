#!/usr/bin/env bash
# "cpack -G DEB" as a user runs it in the build tree: the package holds what
# "cmake --install" puts under /usr, depends on the library packages the
# programs link (found by dpkg-shlibdeps, not written by hand) and on Nettle,
# which hvx5170ctl opens when it hashes a firmware file, and lintian
# finds neither errors nor warnings in it.
# Usage: deb_lintian.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=$1 out=$2

rm -rf "$out"
mkdir -p "$out"
(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log") || { cat "$out/cpack.log"; exit 1; }
debs=("$out"/*.deb)
[ ${#debs[@]} -eq 1 ] || { echo "FAIL: expected one .deb, got: ${debs[*]}"; exit 1; }
deb=${debs[0]}

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for library_package in libc6 libstdc++6 libqt6core6 libqt6widgets6 libmicrohttpd12 libnettle8; do
  case ", $depends," in
    *", $library_package "* | *", $library_package,"*) ;;
    *) fail "Depends lacks $library_package" ;;
  esac
done

# Every file of a user's install, and nothing else.
packaged=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort)
installed=$(rm -rf "$out/root" && DESTDIR=$out/root cmake --install "$build" --prefix /usr >/dev/null &&
  cd "$out/root" && find . -type f -printf '%P\n' | sort)
if [ "$packaged" != "$installed" ]; then
  fail "the package and the install differ (< package, > install):"
  diff <(echo "$packaged") <(echo "$installed") | grep '^[<>]' || true
fi

conffiles=$(dpkg-deb -I "$deb" conffiles 2>/dev/null || true)
[ "$conffiles" = "/etc/default/hvx5170-exporter" ] || fail "conffiles is not the exporter's /etc/default file: $conffiles"

# lintian warns that it runs as root (CI does); that is not about the package.
if ! lintian --fail-on error,warning "$deb" 2> >(grep -v 'root privileges' >&2); then
  fail "lintian reports errors or warnings"
fi

[ "$failures" -eq 0 ] && echo "package $(basename "$deb"): $(stat -c %s "$deb") bytes, lintian clean"
exit $((failures > 0))
