#include "tools/sim/sim_options.h"

#include <charconv>
#include <string_view>

namespace {

std::optional<std::uint64_t> ParseNumber(std::string_view text) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// "YEAR.MONTH" as the module stores it: year in bits 8..23, month in bits 0..7.
std::optional<std::uint32_t> ParseDate(std::string_view text) {
    const std::size_t dot = text.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const auto year = ParseNumber(text.substr(0, dot));
    const auto month = ParseNumber(text.substr(dot + 1));
    if (!year || !month || *year > 0xFFFF || *month > 0xFF) return std::nullopt;
    return static_cast<std::uint32_t>((*year << 8) | *month);
}

// "steady", "sweep" or "sweep:SECONDS" with up to three decimals.
bool ParseSignal(std::string_view text, HvxSimOptions& model) {
    if (text == "steady") {
        model.signal = HvxSimSignal::Steady;
        return true;
    }
    constexpr std::string_view kSweep = "sweep";
    if (text.substr(0, kSweep.size()) != kSweep) return false;
    text.remove_prefix(kSweep.size());
    model.signal = HvxSimSignal::Sweep;
    if (text.empty()) return true;
    if (text[0] != ':') return false;
    text.remove_prefix(1);
    const std::size_t dot = text.find('.');
    const auto whole = ParseNumber(text.substr(0, dot));
    std::uint64_t milliseconds = 0;
    if (!whole || *whole > 3600 || text.substr(0, 2) == "0x") return false;
    milliseconds = *whole * 1000;
    if (dot != std::string_view::npos) {
        const std::string_view decimals = text.substr(dot + 1);
        if (decimals.empty() || decimals.size() > 3) return false;
        const auto fraction = ParseNumber(decimals);
        if (!fraction) return false;
        std::uint64_t scaled = *fraction;
        for (std::size_t i = decimals.size(); i < 3; ++i) scaled *= 10;
        milliseconds += scaled;
    }
    if (milliseconds < 100 || milliseconds > 3600000) return false;
    model.sweepPeriodMs = static_cast<std::uint32_t>(milliseconds);
    return true;
}

}  // namespace

std::string HvxSimUsage() {
    return R"(Usage: hvx5170-sim [OPTION]...
Imitates an HVX-5170B (or HVX-5130, HVX-5150) module at the far end of a
serial line. Creates a pseudo-terminal, prints its slave path as the first
line of output and answers the module's protocol on it until SIGINT or
SIGTERM. Point the utility or hvx5170ctl at the printed path (or at --link).

Module:
  --type N           module type 5130, 5150 or 5170 (default 5170); a 5170 is
                     upgraded through category 0x85 in firmware-upgrade mode,
                     a 5130 through 0x80 and a 5150 through 0x86 in normal mode
  --subtype N        subtype, 1 = A, 2 = B (default 2)
  --firmware N       firmware version in tenths (default 123, v12.3); a 5130
                     below 14 takes firmware parts as hex digits
  --hardware N       hardware version in hundredths (default 101, v1.1)
  --bootloader N     bootloader version (default 4)
  --fpga N           FPGA version (default 7)
  --serial N         serial number (default 4012345)
  --date YEAR.MONTH  production date (default 2022.12)
  --mode N           0 normal operation, 1 firmware-upgrade mode (default 0)
  --signal steady    the dish points at the satellite (the default)
  --signal sweep[:PERIOD_S]
                     the dish swings across the satellite and back once every
                     PERIOD_S seconds (default 20, from 0.1 to 3600): power
                     level, SNR, MER, Es/N0, Eb/N0, link margin and the
                     bit-error ratios follow a smooth curve, lowest at the
                     edges, where lock is lost, and at the peak, half a period
                     after the start, what the steady signal shows
  --steady           no noise on the statistics, no loss of lock on retuning;
                     a sweep still follows its curve, without noise
  --seed N           seed of the noise (default 1), for repeatable runs
  --state FILE       flash contents: loaded at start, written by "Persist all
                     settings" (0x02, 4)
  --image-out FILE   writes each received firmware image there when the
                     module checks it
  --reboot-ms N      silence after a reboot or mode change, and the time an
                     unplugged line stays away (default 1000)
  --erase-ms N       flash erase time of a 5170 upgrade (default 150)

Line:
  --link PATH        keeps a symbolic link PATH to the slave side (removed at
                     exit, renewed when a hang-up brings a new one); replaces
                     nothing at PATH but a link to a pseudo-terminal
  --baud N           paces the line at N baud, 10 bits per character, in both
                     directions (default: no pacing)
  --fifo-trigger N   with --baud, hands a reply to the reader N characters at
                     a time, as the receive FIFO of the host's UART does
                     (a 16550A interrupts at 8 by default): each group when
                     its last character has crossed the line, the reply's
                     last character at its own time (default 1, 1 to 64)
  --log FILE         one line per request and per reply: time, request
                     number, hex bytes and text; with --baud, a last line on
                     how late the replies went out against the line's times

Faults (repeatable):
  --fault KIND@N[=AMOUNT]        on request number N (1 = the first)
  --fault KIND@CAT:SET[=AMOUNT]  on every request to that setting
     no-reply   the request is lost, nothing comes back
     checksum   the reply's checksum is wrong
     busy       a busy reply (B) of the normal length, nothing done
     error      a short error reply (E), nothing done
     delay      the reply after AMOUNT ms more (default 100)
     noise      AMOUNT bytes of noise (default 3) before the reply
     late       the reply AMOUNT ms (default 50) after the category's time-out
     hangup     the line closes like an unplugged adapter; a new
                pseudo-terminal appears after --reboot-ms (its path is
                printed as a new line, and --link follows it)
  Numbers are decimal or 0x-hex, e.g. --fault checksum@0x91:1 --fault hangup@5

Simulated sky: a DVB-S2 8PSK 3/4 transponder, 27.5 Msym/s, at IF 1150000 kHz
(11.75 GHz horizontal: LNB on, 18 V or 19 V, 22 kHz tone on) and a DVB-S QPSK
3/4 one, 27.5 Msym/s, at IF 1278000 kHz (vertical: 13 V or 14 V, tone on).
The defaults tune the DVB-S2 one in tuner mode 3.
)";
}

bool HvxSimParseArguments(int argc, char** argv, HvxSimProgramOptions& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            continue;
        }
        if (arg == "--steady") {
            options.model.steady = true;
            continue;
        }
        if (i + 1 >= argc) {
            error = "missing value or unknown option: " + std::string(arg);
            return false;
        }
        const std::string_view value = argv[++i];
        auto number = [&](auto& target, std::uint64_t limit) {
            const auto parsed = ParseNumber(value);
            if (!parsed || *parsed > limit) {
                error = "bad number for " + std::string(arg) + ": " + std::string(value);
                return false;
            }
            target = static_cast<std::remove_reference_t<decltype(target)>>(*parsed);
            return true;
        };
        constexpr std::uint64_t k32 = 0xFFFFFFFFu;
        bool ok = true;
        if (arg == "--type") {
            ok = number(options.model.moduleType, k32);
            if (ok && options.model.moduleType != 5130 && options.model.moduleType != 5150 &&
                options.model.moduleType != 5170) {
                error = "--type must be 5130, 5150 or 5170";
                ok = false;
            }
        } else if (arg == "--subtype") {
            ok = number(options.model.subtype, 0xFF);
        } else if (arg == "--firmware") {
            ok = number(options.model.firmwareVersion, k32);
        } else if (arg == "--hardware") {
            ok = number(options.model.hardwareVersion, k32);
        } else if (arg == "--bootloader") {
            ok = number(options.model.bootloaderVersion, 0xFF);
        } else if (arg == "--fpga") {
            ok = number(options.model.fpgaVersion, 0xFF);
        } else if (arg == "--serial") {
            ok = number(options.model.serialNumber, k32);
        } else if (arg == "--date") {
            const auto date = ParseDate(value);
            if (!date) {
                error = "--date takes YEAR.MONTH";
                return false;
            }
            options.model.productionDate = *date;
        } else if (arg == "--mode") {
            ok = number(options.model.mode, 1);
        } else if (arg == "--seed") {
            ok = number(options.model.seed, ~std::uint64_t{0});
        } else if (arg == "--signal") {
            if (!ParseSignal(value, options.model)) {
                error = "--signal takes steady, sweep or sweep:SECONDS (0.1 to 3600)";
                return false;
            }
        } else if (arg == "--state") {
            options.model.stateFile = value;
        } else if (arg == "--image-out") {
            options.model.imageOut = value;
        } else if (arg == "--reboot-ms") {
            ok = number(options.model.rebootMs, k32);
        } else if (arg == "--erase-ms") {
            ok = number(options.model.eraseMs, k32);
        } else if (arg == "--link") {
            options.link = value;
        } else if (arg == "--log") {
            options.log = value;
        } else if (arg == "--baud") {
            ok = number(options.baud, 100000000);
        } else if (arg == "--fifo-trigger") {
            ok = number(options.fifoTrigger, 64);
            if (ok && options.fifoTrigger == 0) {
                error = "--fifo-trigger takes 1 to 64";
                ok = false;
            }
        } else if (arg == "--fault") {
            const auto fault = HvxSimParseFault(value);
            if (!fault) {
                error = "bad fault: " + std::string(value) + " (see --help)";
                return false;
            }
            options.model.faults.push_back(*fault);
        } else {
            error = "unknown option: " + std::string(arg);
            return false;
        }
        if (!ok) return false;
    }
    if (options.model.mode == 1 && options.model.moduleType != 5170) {
        error = "only a 5170 has a firmware-upgrade mode (--mode 1)";
        return false;
    }
    return true;
}
