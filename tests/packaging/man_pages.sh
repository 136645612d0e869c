#!/usr/bin/env bash
# The built man pages as man-db reads them: groff finds nothing to warn about,
# lexgrog finds the NAME line that whatis and apropos show, each page has the
# sections a user looks for, and every option a program's --help names is
# described in its page.
# Usage: man_pages.sh MAN_DIR HVX5170CTL HVX5170_SIM HVX5170_EXPORTER
set -uo pipefail
man_dir=$1 ctl=$2 sim=$3 exporter=$4

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

sections=("NAME" "SYNOPSIS" "DESCRIPTION" "OPTIONS" "EXIT STATUS" "ENVIRONMENT" "FILES" "EXAMPLES")

# page | the help texts whose options it must describe (commands, "|" apart)
pages=(
  "hvx5170util|"
  "hvx5170-sim|$sim --help"
  "hvx5170-exporter|$exporter --help"
  "hvx5170ctl|$ctl --help|$ctl ports --help|$ctl catalogue --help|$ctl get --help|$ctl get64 --help|$ctl set --help|$ctl show --help|$ctl store --help|$ctl upgrade --help|$ctl monitor --help|$ctl config --help"
)

for entry in "${pages[@]}"; do
  IFS='|' read -ra parts <<<"$entry"
  name=${parts[0]}
  page=$man_dir/$name.1
  [ -f "$page" ] || { fail "$name: no page $page"; continue; }

  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$name: groff warns: $warnings"
  lexgrog "$page" >/dev/null || fail "$name: lexgrog finds no NAME line"

  text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -E UTF-8 -l "$page" 2>/dev/null | col -b)
  for section in "${sections[@]}"; do
    grep -qx "$section" <<<"$text" || fail "$name: no section $section"
  done
  # scdoc markup it did not take ("COM_N_" inside a word) shows up literally.
  leftover=$(grep -nE '(^|[^A-Za-z0-9])_[A-Za-z]+_|[A-Za-z0-9]_[A-Z]_([^A-Za-z0-9]|$)|\*[A-Za-z]+\*' <<<"$text")
  [ -z "$leftover" ] || fail "$name: markup shown literally: $leftover"

  for help_command in "${parts[@]:1}"; do
    [ -n "$help_command" ] || continue
    help=$($help_command 2>&1) || fail "$name: '$help_command' failed"
    for option in $(grep -oE -- '--[a-z][a-z0-9-]*' <<<"$help" | sort -u); do
      grep -qE -- "(^|[^a-z0-9-])$option([^a-z0-9-]|$)" <<<"$text" ||
        fail "$name: $option (from '$help_command') is not in the man page"
    done
  done
done

[ "$failures" -eq 0 ] && echo "man pages: render cleanly and describe every option"
exit $((failures > 0))
