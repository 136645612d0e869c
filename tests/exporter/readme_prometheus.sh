#!/usr/bin/env bash
# The README's Prometheus set-up as a user copies it: its scrape configuration
# and its alert rule pass promtool's checks together, and the rule shown is the
# one the project ships.
# Usage: readme_prometheus.sh README SHIPPED_RULES DIR
set -euo pipefail
readme=$1 shipped=$2 dir=$3

rm -rf "$dir"
mkdir -p "$dir"
# The yaml blocks of the exporter's section, in order: the scrape
# configuration, then the rule file.
awk '/^## hvx5170-exporter/ { on = 1; next }
     /^## / { on = 0 }
     on && /^```yaml$/ { n++; out = sprintf("%s/block%d.yml", dir, n); next }
     on && /^```$/ { out = ""; next }
     out != "" { print > out }' dir="$dir" "$readme"
[ -s "$dir/block1.yml" ] && [ -s "$dir/block2.yml" ] || { echo "FAIL: the README's two yaml blocks not found"; exit 1; }

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mv "$dir/block1.yml" "$dir/prometheus.yml"
mv "$dir/block2.yml" "$dir/hvx5170-alerts.yml"
# check config also checks the rule files the configuration names.
promtool check config "$dir/prometheus.yml" >"$dir/config.txt" 2>&1 || { fail "promtool check config:"; cat "$dir/config.txt"; }
promtool check rules "$dir/hvx5170-alerts.yml" >"$dir/rules.txt" 2>&1 || { fail "promtool check rules:"; cat "$dir/rules.txt"; }
diff <(grep -v '^#' "$shipped") "$dir/hvx5170-alerts.yml" || fail "the README's rule is not $shipped"

[ "$failures" -eq 0 ] && echo "README: scrape configuration and alert rule checked by promtool"
exit $((failures > 0))
