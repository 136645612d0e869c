#include "tools/ctl/ctl_help.h"

#include <array>
#include <utility>

namespace {

constexpr std::string_view kGeneral = R"(Usage: hvx5170ctl [--port PORT] COMMAND [ARGS]

Reads, changes, stores and upgrades an HVX-5170B, HVX-5130 or HVX-5150 module
on a serial line at 256000 baud, with the same steps and texts as the
hvx5170util dialog program.

Port: --port PORT opens PORT: a name without "/" is taken under /dev/
("ttyUSB0" is /dev/ttyUSB0), a path as given, and a single digit N as COMN.
Without --port the port last chosen in hvx5170util is used ("ComPort" of its
settings), else the first serial port found (see "ports"). --port is not
remembered. Example: hvx5170ctl --port ttyUSB0 show

Numbers are decimal (144) or hexadecimal with "0x" (0x90).

Commands:
  ports                      list the serial ports found
                               hvx5170ctl ports
  catalogue                  list every setting: category, setting, size,
                             factor, name
                               hvx5170ctl catalogue | grep -i lnb
  get CAT SET                read a setting of 1 to 4 bytes
                               hvx5170ctl get 0x01 5
  get64 SET                  read a receiver statistic (category 0x92)
                               hvx5170ctl get64 11
  set CAT SET VALUE          write a setting and print what the module
                             reads back
                               hvx5170ctl set 0x90 10 2
  show [PANEL...]            check the connection and show the panels as
                             the dialog does: device, config, settings,
                             status, statistics, satellite
                               hvx5170ctl show status
  store                      store all settings in the module's flash
                               hvx5170ctl store
  upgrade FILE               upload a firmware file to the module
                               hvx5170ctl upgrade hvx5170b_v13.hvx
  monitor [--interval MS] [--count N] [--csv]
                             print lock, signal figures and bit-error
                             ratios repeatedly
                               hvx5170ctl monitor --csv > reception.csv

Results go to stdout; the status texts of the dialog program and errors go to
stderr, one per line.

Exit status: 0 success; 1 when the line or the module reported a failure (the
result code is named on stderr, e.g. "HVX_E_TIME_OUT") or no usable module
answered; 2 for a usage error, an unknown setting or a value too wide for its
setting, with nothing sent.

"hvx5170ctl COMMAND --help" describes a command in full; --version prints
the version.

Without a module at hand, try it on the simulator:
  hvx5170-sim --link /tmp/hvx &
  hvx5170ctl --port /tmp/hvx show
)";

constexpr std::string_view kPorts = R"(Usage: hvx5170ctl ports

Lists the serial ports found, one name per line (under /dev/): USB adapters (ttyUSB*,
ttyACM*) first, then the others, each in natural order. Without --port the
tool uses the first of them when hvx5170util has no port stored.

Example:
  $ hvx5170ctl ports
  ttyUSB0
  ttyS0
)";

constexpr std::string_view kCatalogue = R"(Usage: hvx5170ctl catalogue

Prints the module's settings catalogue, one setting per line, tab-separated:
category (0x%02X), setting, size in bytes, factor, name. The factor is what
a value is divided by for display (10 for values in tenths). Opens no port.

Example:
  $ hvx5170ctl catalogue | grep "LNB voltage"
  0x90	10	1	1	LNB voltage
)";

constexpr std::string_view kGet = R"(Usage: hvx5170ctl [--port PORT] get CAT SET

Reads setting SET of category CAT (a setting of 1 to 4 bytes) and prints its
value as an unsigned decimal number. See "catalogue" for the settings; read
the 8-byte statistics of category 0x92 with get64.

Example: the module type
  $ hvx5170ctl get 0x01 5
  5170
)";

constexpr std::string_view kGet64 = R"(Usage: hvx5170ctl [--port PORT] get64 SET

Reads setting SET of category 0x92 "Receiver statistics" (1 to 8 bytes) and
prints its value as an unsigned decimal number. The bit-error ratios (settings
7 to 12) are fractions of 2^64.

Example: BER post-LDPC
  $ hvx5170ctl get64 11
  1073741824
)";

constexpr std::string_view kSet = R"(Usage: hvx5170ctl [--port PORT] set CAT SET VALUE

Writes VALUE to setting SET of category CAT (a setting of 1 to 4 bytes), reads
it back and prints the read-back value. A value too wide for the setting is
refused with exit status 2 before anything is sent. After writing "Reboot"
(0x03, 5) or "Mode" (0x85, 1) the module restarts: nothing is read back and
nothing is printed.

Examples: LNB voltage 18 V, then the frequency
  $ hvx5170ctl set 0x90 10 2
  2
  $ hvx5170ctl set 0x90 3 1550000
  1550000
Settings changed this way are lost at the module's next start unless they are
stored with "hvx5170ctl store".
)";

constexpr std::string_view kShow = R"(Usage: hvx5170ctl [--port PORT] show [PANEL...]

Opens the port and checks the connection as the dialog program does (module
type, then its mode; the status texts go to stderr), reads every panel the
mode allows, and prints:
  Mode: <Normal operation | Firmware upgrade | empty>
then, for each PANEL asked for, its caption and one line per field in the
dialog's order: the label, a blank and the text exactly as the dialog shows
it (the label alone when the field is empty).

PANEL is one of device, config, settings, status, statistics, satellite; the
default is all of them, always in this order. A module in firmware-upgrade
mode shows device and config only; none is shown without a usable module.
A panel whose read fails names the result code on stderr, the next panel
follows, and the exit status is 1.

Example:
  $ hvx5170ctl show status
  Mode: Normal operation
  Cat 0x91 - Receiver status
  1. Locked: TRUE
  ...
)";

constexpr std::string_view kStore = R"(Usage: hvx5170ctl [--port PORT] store

Stores all settings in the module's flash memory ("Store in FLASH"), so that
they survive a restart, and prints "Settings stored in FLASH memory" and the
number of writes to flash memory so far.

Example:
  $ hvx5170ctl store
  Settings stored in FLASH memory
  12
)";

constexpr std::string_view kUpgrade = R"(Usage: hvx5170ctl [--port PORT] upgrade FILE

Uploads the firmware file FILE and has the module program it.

HVX-5170: the dialog's "Upgrade" flow: switch to firmware-upgrade mode, wait
3 s for the restart, upload, switch back to normal operation, wait 10 s and
check the connection again.
HVX-5130 and HVX-5150 (no firmware-upgrade mode): the upload in normal
operation; where the module restarts afterwards the tool waits 10 s, opens
the port again and prints "Firmware version: " and the new version.

Progress goes to stderr: on a terminal one updating line with phase,
percentage, bytes sent and rate; otherwise the dialog's progress texts, one
per change. "Firmware uploaded" ends a successful upgrade. Do not switch the
module off meanwhile.

Example:
  $ hvx5170ctl upgrade hvx5130_v14.hvx
  ...
  Firmware uploaded
  Firmware version: v14
)";

constexpr std::string_view kMonitor = R"(Usage: hvx5170ctl [--port PORT] monitor [--interval MS] [--count N] [--csv]

Reads the receiver status and statistics every MS milliseconds (default 1000)
until interrupted with Ctrl-C (exit status 0), or N times. Each reading is one
line, tab-separated: the time (ISO 8601, UTC, milliseconds), lock, modulation,
code rate, power level, SNR, MER, Es/N0, Eb/N0, link margin, BER post-LDPC and
BER post-BCH as the dialog shows them; a failed read ends the line with the
result code's name.

--csv prints a header line, then rows of plain numbers: lock 0 or 1, the
modulation and code-rate codes, levels in dB (dBmV for the power level) as
decimals, ratios as %.3e, "-" and "N/A" values as empty fields, and an
"error" column naming a failed read's result code.

Examples:
  $ hvx5170ctl monitor --count 3
  $ hvx5170ctl monitor --interval 200 --csv > reception.csv
)";

constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kCommands{{
    {"ports", kPorts},
    {"catalogue", kCatalogue},
    {"get", kGet},
    {"get64", kGet64},
    {"set", kSet},
    {"show", kShow},
    {"store", kStore},
    {"upgrade", kUpgrade},
    {"monitor", kMonitor},
}};

}  // namespace

std::string_view GeneralHelp() { return kGeneral; }

std::string_view CommandHelp(std::string_view command) {
    for (const auto& [name, text] : kCommands) {
        if (name == command) {
            return text;
        }
    }
    return {};
}
