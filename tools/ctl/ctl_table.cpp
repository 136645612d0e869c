#include "tools/ctl/ctl_table.h"

#include <string>

#include "panels/panel_table.h"

namespace {

// The panel names from the panel tables: "device, config, ...".
std::string PanelNames(const char* separator) {
    std::string names;
    for (const PanelTable& panel : PanelTables()) {
        if (!names.empty()) names += separator;
        names += panel.name;
    }
    return names;
}

// "  status: locked, frequency, ...", wrapped at 78 columns, one block per panel.
std::string FieldKeys() {
    std::string text;
    for (const PanelTable& panel : PanelTables()) {
        std::string line = "  ";
        line += panel.name;
        line += ":";
        for (std::size_t i = 0; i < panel.fields.size(); ++i) {
            std::string key = " ";
            key += panel.fields[i].key;
            if (i + 1 < panel.fields.size()) key += ",";
            if (line.size() + key.size() > 78) {
                text += line + "\n";
                line = "   ";
            }
            line += key;
        }
        text += line + "\n";
    }
    return text;
}

// show's description, with the panels and their JSON keys from the tables.
std::string_view ShowDescription() {
    static const std::string text = std::string(R"(Opens the port and checks the connection as the dialog program does (module
type, then its mode; the status texts go to stderr), reads the panels asked
for that the mode allows, and prints:
  Mode: <Normal operation | Firmware upgrade | empty>
then, for each PANEL asked for, its caption and one line per field in the
dialog's order: the label, a blank and the text exactly as the dialog shows
it (the label alone when the field is empty).

PANEL is one of )") + PanelNames(", ") + R"(; the
default is all of them, always in this order. A module in firmware-upgrade
mode shows device and config only. Without a usable module nothing is
printed on stdout, the reason goes to stderr and the exit status is 1. A
panel whose read fails names the result code on stderr, the next panel
follows, and the exit status is 1.

--json prints one object: port, mode (null when empty) and panels, with one
member per panel shown under its PANEL name. A panel has caption, category,
fields (the keys of its fields in the dialog's order), one member per field
under its key, and error (the result code's name, e.g. "HVX_E_TIME_OUT") when
a read of the panel failed. A field has setting, label, text (as the dialog
shows it), value (the number the text holds; true or false for Locked; else
null), unit (the value's unit: "dBmV", "dB", "kHz", "Hz", "MHz", "GHz", "Bd"
(symbols per second), "MBd" (million symbols per second), "bit/s", "deg",
"%"; null for counts, codes, ratios and no value) and, when its own read
failed, error. Empty texts and the markers "-" and "N/A" are null. The keys:
)" + FieldKeys() + R"(
For example, the SNR in dB:
  $ hvx5170ctl show statistics --json | jq .panels.statistics.snr.value
  12.2

Example:
  $ hvx5170ctl show status
  Mode: Normal operation
  Cat 0x91 - Receiver status
  1. Locked: TRUE
  ...
)";
    return text;
}

constexpr ProgramWords kProgram{
    "hvx5170ctl",
    "read, change, store and upgrade an HVX-5170B module from the command line",

    R"(Reads, changes, stores and upgrades an HVX-5170B, HVX-5130 or HVX-5150 module
on a serial line at 256000 baud, with the same steps and texts as the
hvx5170util dialog program. Options may stand anywhere on the line, before or
after the command.
)",

    R"(Port: --port PORT (or -p PORT, --port=PORT) opens PORT: a name without "/" is
taken under /dev/ ("ttyUSB0" is /dev/ttyUSB0), a path as given, and a single
digit N as COMN. A module behind a terminal server (ser2net) is reached as
tcp://HOST:PORT (raw TCP) or rfc2217://HOST:PORT (Telnet with RFC 2217 line
control); HOST may be a name, an IPv4 address or [an IPv6 address].
Connecting gives up after 3 s. Neither protocol authenticates or encrypts:
use them on trusted networks or through an SSH tunnel (ssh -L). Without
--port the port named by HVX5170_PORT is used, else the port last chosen in
hvx5170util ("ComPort" of its settings), else the first serial port found
(see "ports"). --port is not remembered.
Commands that change the module (set, store, upgrade, config apply) never
take the first port found: they need --port, HVX5170_PORT or a stored port,
else they exit with status 2.
)",

    R"(Numbers are decimal (144) or hexadecimal with "0x" (0x90).
)",

    R"(Results go to stdout; the status texts of the dialog program and errors go to
stderr, one per line. Results that cannot be written (a full disk, a closed
stdout) are a failure: "write error: " and the reason on stderr, exit status
1. A reader that goes away (hvx5170ctl monitor | head) ends monitor quietly.
)",

    R"(0  success
1  the line or the module reported a failure (the result code is named on
   stderr, e.g. "HVX_E_TIME_OUT"), or no usable module answered
2  a usage error, an unknown setting, a value that does not suit its
   setting, or no port named for a command that changes the module; nothing
   was sent. For config diff and apply also a settings file that is refused:
   nothing was written
3  config diff: the module's settings differ from the file's
)",

    R"(HVX5170_PORT  the port to use when --port is not given
NO_COLOR      when set and not empty, monitor --live draws without colours
TERM          monitor --live redraws its block in place on any terminal but
              "dumb" (or none), which gets the blocks one after the other,
              without escape codes
)",

    R"($XDG_CONFIG_HOME/Quarnex/hvx5170util.conf (by default under ~/.config): the
dialog program's settings; hvx5170ctl reads the stored "ComPort" from it and
never writes it.
)",

    R"(Without a module at hand, try it on the simulator:
  hvx5170-sim --link /tmp/hvx &
  hvx5170ctl --port /tmp/hvx show
)",
};

const std::vector<OptionSpec> kGlobalOptions{
    {"port", 'p', "PORT", "the serial port: a name under /dev/, a path, a digit N for COMN, tcp://HOST:PORT or rfc2217://HOST:PORT"},
    {"quiet", 'q', "", "leave out the connection texts on stderr; failures are still named"},
    {"help", 'h', "", "describe the tool, or the command it follows"},
    {"version", 0, "", "print the version"},
};

const std::vector<OptionSpec> kCommandOptions{
    {"interval", 0, "MS", "milliseconds from one reading to the next (default 1000)"},
    {"count", 0, "N", "stop after N readings (default: until Ctrl-C)"},
    {"csv", 0, "", "a header line, then comma-separated rows of plain numbers"},
    {"live", 0, "", "on a terminal, one block redrawn in place with bars and peaks"},
    {"json", 0, "", "JSON: stable field names, numbers as numbers, null for no value"},
    {"raw", 0, "", "a value as the unsigned number of its bits, whatever its type"},
    {"dry-run", 0, "", "say what would change and write nothing"},
    {"store", 0, "", "store the settings in flash memory at the end, when every write succeeded"},
    {"include-address", 0, "", "the I2C address too, which otherwise belongs to the one module"},
    {"force", 0, "", "take a profile saved from another module type"},
};

const std::vector<CommandSpec> kCommands{
    {"ports", "", "list the serial ports found, with what the system knows of them",
     "hvx5170ctl ports", {"json"},
     R"(Lists the serial ports found, one per line, tab-separated: the name that --port
takes (under /dev/), the driver, the USB vendor:product, the manufacturer, the
product, the serial number and the stable /dev/serial/by-id/ alias, "-" for
what the system does not say. USB adapters (ttyUSB*, ttyACM*) come first, then
the others, each in natural order. Without --port the tool reads from the
first of them when no port is named otherwise.

--json prints one array of objects with the fields name, path, driver,
usb_vendor_id, usb_product_id, manufacturer, product, serial_number and by_id
(null for what the system does not say).

Example:
  $ hvx5170ctl ports
  ttyUSB0	ftdi_sio	0403:6001	FTDI	FT232R USB UART	A50285BI	/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0
  ttyS0	serial8250	-	-	-	-	-
)"},

    {"catalogue", "", "list every setting: category, setting, size, factor, name",
     "hvx5170ctl catalogue | grep -i lnb", {"json"},
     R"(Prints the module's settings catalogue: a header line, then one setting per
line, tab-separated: category (0x%02X), setting, size in bytes, factor, name.
The factor is what a value is divided by for display (10 for values in
tenths). Opens no port.

--json prints one array of objects with the fields category, setting, size,
type (the catalogue's type code: 2 levels in tenths, 5 IPv4 addresses, ...),
factor and name.

Example:
  $ hvx5170ctl catalogue | grep "LNB voltage"
  0x90	10	1	1	LNB voltage
)"},

    {"get", "CAT SET", "read a setting of 1 to 4 bytes", "hvx5170ctl get 0x01 5", {"json", "raw"},
     R"(Reads setting SET of category CAT (a setting of 1 to 4 bytes) and prints its
value as its catalogue type reads: levels in tenths as signed decimals with
the factor applied (-49.0), IPv4 addresses dotted (192.168.1.20), everything
else as an unsigned decimal number. --raw prints the unsigned number of the
value's bits instead. See "catalogue" for the settings; read the 8-byte
statistics of category 0x92 with get64.

--json prints one object with the fields category, setting, name, type,
factor, raw (the unsigned number) and value (the value as above: a number,
or a text for an IPv4 address). When the read fails it prints an object with
category, setting, name and error (the result code's name) instead, besides
the failure on stderr.

Example: the module type
  $ hvx5170ctl get 0x01 5
  5170
)"},

    {"get64", "SET", "read a receiver statistic (category 0x92)", "hvx5170ctl get64 11",
     {"json", "raw"},
     R"(Reads setting SET of category 0x92 "Receiver statistics" (1 to 8 bytes) and
prints its value as get does: the levels (settings 1 to 6) as signed decimals
in dB (dBmV for the power level), the rest as unsigned decimal numbers. The
bit-error ratios (settings 7 to 12) are fractions of 2^64. --raw and --json
as for get.

Example: BER post-LDPC
  $ hvx5170ctl get64 11
  1073741824
)"},

    {"set", "CAT SET VALUE", "write a setting and print what the module reads back",
     "hvx5170ctl set 0x90 10 2", {"raw"},
     R"(Writes VALUE to setting SET of category CAT (a setting of 1 to 4 bytes), reads
it back and prints the read-back value. VALUE is written as get prints it: a
signed decimal with at most the factor's decimals for a level in tenths
(-49.0), a dotted address for an IPv4 setting (192.168.1.20), else a number
(decimal, or hexadecimal with "0x"); with --raw, the unsigned number of the
value's bits for any setting. A value that does not fit the setting is
refused with exit status 2 before anything is sent. After writing "Reboot"
(0x03, 5) or "Mode" (0x85, 1) the module restarts: nothing is read back and
nothing is printed.

Examples: LNB voltage 18 V, then the frequency
  $ hvx5170ctl set 0x90 10 2
  2
  $ hvx5170ctl set 0x90 3 1550000
  1550000
Settings changed this way are lost at the module's next start unless they are
stored with "hvx5170ctl store". set needs its port named: --port,
HVX5170_PORT or the port stored by hvx5170util.
)"},

    {"show", "[PANEL...]", "check the connection and show the panels as the dialog does",
     "hvx5170ctl show status", {"json"}, ShowDescription()},

    {"store", "", "store all settings in the module's flash memory", "hvx5170ctl store", {},
     R"(Stores all settings in the module's flash memory ("Store in FLASH"), so that
they survive a restart, and prints "Settings stored in FLASH memory" and the
number of writes to flash memory so far. store needs its port named, as set
does.

Example:
  $ hvx5170ctl store
  Settings stored in FLASH memory
  12
)"},

    {"upgrade", "FILE", "upload a firmware file to the module",
     "hvx5170ctl upgrade hvx5170b_v13.hvx", {},
     R"(Uploads the firmware file FILE and has the module program it.

HVX-5170: the dialog's "Upgrade" flow: switch to firmware-upgrade mode, wait
3 s for the restart, upload, switch back to normal operation, wait 10 s and
check the connection again.
HVX-5130 and HVX-5150 (no firmware-upgrade mode): the upload in normal
operation; where the module restarts afterwards the tool waits 10 s, opens
the port again and prints "Firmware version: " and the new version.
upgrade needs its port named, as set does.

FILE is the firmware image for the module's type, as it is uploaded: the tool
sends its bytes unchanged. Before the port is opened it checks only what it
can: a regular file, not empty, at most 65535 parts of 1024 bytes (else exit
status 2). Whether the image suits the module is for the module to say: it
refuses, or fails to program, an image that does not.

Ctrl-C (or SIGTERM, SIGHUP) during the upload only asks; a second one stops
it between two parts, exit status 1. A 5170 is then left in firmware-upgrade
mode (run the upgrade again, or "hvx5170ctl set 0x85 1 0"); a 5130 or 5150
runs on and takes the upgrade again from the start.

Progress goes to stderr: on a terminal one updating line with phase,
percentage, bytes sent and rate; otherwise the dialog's progress texts, one
per change. "Firmware uploaded" ends a successful upgrade. Do not switch the
module off meanwhile.

Example:
  $ hvx5170ctl upgrade hvx5130_v14.hvx
  ...
  Firmware uploaded
  Firmware version: v14
)"},

    {"monitor", "", "print lock, signal figures and bit-error ratios repeatedly",
     "hvx5170ctl monitor --csv > reception.csv",
     {"interval", "count", "csv", "live", "json"},
     R"(Reads the receiver status and statistics every MS milliseconds (default 1000)
until interrupted with Ctrl-C, or N times. An interval shorter than a reading
takes (--interval 0) reads back to back, as fast as the line allows. It reads
only the settings it prints. Two header lines name the columns and their
units; then each reading is one line of aligned columns within 80 columns:
the time of day (UTC), lock (yes or no), modulation and code rate as the
dialog shows them, the power level, SNR, MER, Es/N0, Eb/N0 and link margin
with one decimal, BER post-LDPC and BER post-BCH; the dialog's markers ("-",
"N/A") where it shows them. A failed read ends the line with the result
code's name. For programs, --csv and --json carry the full time and every
digit.

--csv prints a header line, then rows of plain numbers: lock 0 or 1, the
modulation and code-rate codes, levels in dB (dBmV for the power level) as
decimals, ratios as %.3e, "-" and "N/A" values as empty fields, and an
"error" column naming a failed read's result code.

--live draws one block on the terminal and redraws it in place on every
reading, for pointing a dish: lock, modulation and code rate, the levels with
their units, a bar for each with its peak marked "|" and the peak's value,
the bit-error ratios, the reading rate and the last reading's result. Press q
(or Ctrl-C) to quit. A failed reading shows its code in the block. A small
terminal gets a smaller block that still fits: the header shortened, then no
peaks and bars, then fewer lines (SNR and MER stay longest). NO_COLOR leaves
out the colours; TERM=dumb gets the blocks one after the other, without
escape codes. A terminal that goes away (its window closed) ends the run and
lets go of the port. --live needs a terminal: with a file or a pipe it
refuses (exit status 2); use --csv.

When the line hangs up (an adapter unplugged), every form says "line lost" on
stderr once, opens the port again after 0.5 s and then less and less often
(up to 8 s apart) until the module answers, says "line back" and goes on
reading; no reading is taken meanwhile. While another client of a terminal
server holds the device (also at the start), it says so and tries every 30 s.
When the server says another client took the device, the monitor does not
take it back by itself (that client may be upgrading the module): the lines,
CSV and JSON forms end there, --live waits for r (take it back) or q. The
exit status, with or without --count and after Ctrl-C, is 0 only when every
reading succeeded, else 1.

--json prints one JSON object per reading and line, with the CSV's column
names as fields: numbers as numbers, lock true or false, time and error as
texts, null for the empty fields.

Examples:
  $ hvx5170ctl monitor --count 3
  $ hvx5170ctl monitor --live --interval 250
  $ hvx5170ctl monitor --interval 200 --csv > reception.csv
)"},
    {"config", "save|diff|apply [FILE]",
     "save the module's settings to a file, compare a module with one, apply one",
     "hvx5170ctl --port /dev/ttyUSB1 config apply rack.json --store",
     {"json", "include-address", "dry-run", "store", "force"},
     R"(Settings profiles: every setting the dialog can write (the receiver settings of
category 0x90, "Volatile storage" (0x02, 3) and the I2C address (0x01, 9)) as
a JSON file, so that one module's configuration can be given to many, checked
for drift and put back on a replaced module.

config save [FILE] writes the module's profile to FILE (standard output when
FILE is absent or "-"): "format": "hvx5170-settings", "version": 1, "saved"
(the time, UTC), "module" (family: the module type; type, serial_number and
firmware as the dialog shows them) and "settings", one object per setting
with category, setting, name, raw (the value) and text (as the dialog shows
it). The I2C address is marked "this_unit_only". FILE is written whole or not
at all: an existing FILE is replaced only when the new one is complete.

config diff FILE compares the module with FILE and prints one line per
setting that differs, tab-separated: the name, the file's value and the
module's value, as the dialog shows them. Nothing is printed when they are
the same. The exit status is 0 when they are the same, 3 when they differ, 1
when the line or the module failed and 2 when the file is refused. --json
prints one object: port, file, same (true or false) and differences, each
with category, setting, name, file and module (each with raw and text).

config apply FILE writes the settings whose value differs from FILE's, the
tuner mode before the symbol rate and tuner bandwidth it decides on, reads
each back and prints one line per setting changed: the name, the value
before and the value now. --dry-run prints the same lines and writes
nothing. --store runs "Store in FLASH" once at the end, only when every
write succeeded. If a write fails, apply stops, names the setting and the
result code, lists what was applied before it and exits with status 1;
running it again finishes the job. apply needs its port named, as set does.

Only "raw" is read from a file; "name" and "text" are for the reader and are
not checked. A file may leave settings out (they are left alone). The I2C
address is compared and written only with --include-address. Before anything
is written, and for diff and apply alike, a file is refused (exit status 2,
naming the file and the fault) that is not JSON, has another format or a
newer version, names a setting a profile does not carry (one this module
family does not have, or a read-only one), gives a value too wide for its
setting or a setting twice, or was saved from another module type (unless
--force). FILE "-" reads standard input.

Examples:
  $ hvx5170ctl --port /dev/ttyUSB0 config save rack.json
  $ hvx5170ctl --port /dev/ttyUSB1 config diff rack.json
  Tuner mode	3	1
  Frequency	1550000	1210000
  $ jq '(.settings[] | select(.name == "LNB voltage") | .raw) = 3' rack.json > west.json
  $ hvx5170ctl --port rfc2217://rack2:4001 config apply west.json --store
)"},
};

const OptionSpec* FindIn(const std::vector<OptionSpec>& options, std::string_view name) {
    for (const OptionSpec& option : options) {
        if (option.name == name) {
            return &option;
        }
    }
    return nullptr;
}

}  // namespace

const ProgramWords& Program() { return kProgram; }
const std::vector<OptionSpec>& GlobalOptions() { return kGlobalOptions; }
const std::vector<OptionSpec>& CommandOptions() { return kCommandOptions; }
const std::vector<CommandSpec>& Commands() { return kCommands; }

const CommandSpec* FindCommand(std::string_view name) {
    for (const CommandSpec& command : kCommands) {
        if (command.name == name) {
            return &command;
        }
    }
    return nullptr;
}

const OptionSpec* FindOption(std::string_view name) {
    const OptionSpec* option = FindIn(kGlobalOptions, name);
    return option != nullptr ? option : FindIn(kCommandOptions, name);
}
