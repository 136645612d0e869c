#!/usr/bin/env bash
# hvx5170ctl's completion in a real bash with bash-completion: loaded on demand
# from a completions folder, as bash-completion finds it when the command is
# first completed, then asked for each command line of the table below, with
# the real hvx5170ctl answering "catalogue" and "ports".
# Usage: completion_test.sh COMPLETION_FILE HVX5170CTL
set -uo pipefail
completion=$1 ctl=$2

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/completions" "$scratch/firmware" "$scratch/dev" "$scratch/serial/by-id"
cp "$completion" "$scratch/completions/hvx5170ctl"
touch "$scratch/firmware/hvx5170b_v13.hvx" "$scratch/dev/ttyUSB0" "$scratch/dev/ttyUSB1" "$scratch/dev/null"
by_id=usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0
ln -s ../../dev/ttyUSB0 "$scratch/serial/by-id/$by_id"
ln -s dev/ttyUSB1 "$scratch/link"
cd "$scratch" || exit 1   # for the relative paths below
mkdir -p "$scratch/profiles"
touch "$scratch/profiles/rack.json"
export BASH_COMPLETION_USER_DIR=$scratch

# shellcheck disable=SC1091
source /usr/share/bash-completion/bash_completion
__load_completion hvx5170ctl
if ! complete -p hvx5170ctl >/dev/null 2>&1; then
  echo "FAIL: bash-completion did not load a completion for hvx5170ctl"
  exit 1
fi
set +u   # bash-completion's functions use unset variables
complete_function=$(complete -p hvx5170ctl | sed -n 's/.*-F \([^ ]*\).*/\1/p')

# The candidates for a command line, sorted, one per line. The line is split
# into words as readline does, "=" being a word of its own.
candidates() {
  local line=${1/#hvx5170ctl/$ctl}
  local spaced=${line//=/ = }
  read -ra COMP_WORDS <<<"$spaced"
  [[ $line == *" " || $line == *= ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMPREPLY=()
  "$complete_function" "$ctl" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort
}

ports=$("$ctl" ports 2>/dev/null | awk 'NF { print $1 }' | sort)

# name | command line | the candidates expected, separated by "|"
cases=(
  "every command|hvx5170ctl |catalogue|config|get|get64|monitor|ports|set|show|store|upgrade"
  "command by its start|hvx5170ctl s|set|show|store"
  "command after an option|hvx5170ctl -q g|get|get64"
  "command after a port and its value|hvx5170ctl -p /dev/ttyS0 st|store"
  "global options|hvx5170ctl --|--help|--port|--port=|--quiet|--version"
  "a command's own options|hvx5170ctl monitor --c|--count|--count=|--csv"
  "options after the command|hvx5170ctl show --q|--quiet"
  "panels|hvx5170ctl show s|satellite|settings|statistics|status"
  "a panel already given is not offered again|hvx5170ctl show status st|statistics"
  "categories|hvx5170ctl get 0x9|0x90|0x91|0x92|0x93|0x94"
  "settings of a category by number, beside their names|hvx5170ctl set 0x90 1|1  Receive mode|10  LNB voltage|11  LNB tone|12  DVB-S2 ISI|13  L.3 timestamp insertion|14  Tuner mode|15  Tuner bandwidth|16  Standard"
  "one setting by a name fragment becomes its number|hvx5170ctl get 0x90 VOLT|10"
  "a name fragment without a category gives category and setting|hvx5170ctl set timestamp|0x90 13"
  "several names for a fragment are listed|hvx5170ctl get 0x90 lnb|10  LNB voltage|11  LNB tone|9  LNB enable"
  "get64 takes the statistics|hvx5170ctl get64 post-ldpc|11"
  "nothing for a value to write|hvx5170ctl set 0x90 10 |"
  "what config does|hvx5170ctl config |apply|diff|save"
  "what config does by its start|hvx5170ctl -q config s|save"
  "config's options after what it does|hvx5170ctl config apply --d|--dry-run"
  "profile files for config|hvx5170ctl config apply $scratch/profiles/r|$scratch/profiles/rack.json"
  "firmware files for upgrade|hvx5170ctl upgrade $scratch/firmware/hvx|$scratch/firmware/hvx5170b_v13.hvx"
)
# The ports are whatever this machine has; the same list wherever a port goes.
port_list=$(echo "$ports" | paste -sd'|')
cases+=(
  "ports and the network schemes after -p|hvx5170ctl -p |$port_list|tcp://|rfc2217://"
  "ports and the network schemes after --port=|hvx5170ctl --port=|$port_list|tcp://|rfc2217://"
  "ports after --port following the command|hvx5170ctl show --port |$port_list|tcp://|rfc2217://"
  "device paths|hvx5170ctl -p $scratch/dev/ttyU|$scratch/dev/ttyUSB0|$scratch/dev/ttyUSB1"
  "a by-id folder's links|hvx5170ctl --port $scratch/serial/by-id/|$scratch/serial/by-id/$by_id"
  "a folder on the way|hvx5170ctl -p $scratch/ser|$scratch/serial"
  "a relative link|hvx5170ctl get 1 5 -p ./li|./link"
  "a path after --port=|hvx5170ctl --port=$scratch/dev/ttyUSB1|$scratch/dev/ttyUSB1"
  "a network scheme|hvx5170ctl -p tc|tcp://"
  "the other network scheme|hvx5170ctl -p rfc|rfc2217://"
  "nothing for a host|hvx5170ctl -p tcp://loc|"
)

failures=0
for case in "${cases[@]}"; do
  IFS='|' read -r name line expected_list <<<"$case"
  expected=$(echo "$expected_list" | tr '|' '\n' | sed '/^$/d' | sort)
  actual=$(candidates "$line")
  if [ "$actual" != "$expected" ]; then
    echo "FAIL: $name: '$line'"
    echo "  expected: $(echo "$expected" | paste -sd'|')"
    echo "  got:      $(echo "$actual" | paste -sd'|')"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] && echo "completion: as expected"
exit $((failures > 0))
