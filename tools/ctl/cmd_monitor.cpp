// monitor: lock, signal figures and bit-error ratios, one line per reading.
#include <cerrno>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "display/statistics_text.h"
#include "display/status_text.h"
#include "protocol/hvx_handler.h"
#include "tools/ctl/ctl_args.h"
#include "tools/ctl/ctl_commands.h"
#include "tools/ctl/ctl_session.h"
#include "tools/ctl/ctl_text.h"
#include "tools/ctl/ctl_view.h"

namespace {

constexpr std::uint32_t kStatusCategory = 0x91;
constexpr std::uint32_t kStatisticsCategory = 0x92;

volatile std::sig_atomic_t g_interrupted = 0;

void OnInterrupt(int) { g_interrupted = 1; }

// Without SA_RESTART, so that the wait between readings ends at once.
void CatchInterrupt() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
}

// The values of one reading, in the order they are read; a failed read leaves
// it and every later value unset.
struct Reading {
    std::string time;
    std::optional<std::uint32_t> locked, modulation, codeRate;
    std::optional<std::uint32_t> powerLevel, snr, mer, esN0, ebN0, linkMargin;
    std::optional<std::uint64_t> berPostLdpc, berPostBch;
    std::optional<HvxResult> error;
};

std::string UtcTimeNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm utc{};
    gmtime_r(&now.tv_sec, &utc);
    char seconds[32];
    std::strftime(seconds, sizeof seconds, "%Y-%m-%dT%H:%M:%S", &utc);
    char text[48];
    std::snprintf(text, sizeof text, "%s.%03ldZ", seconds, now.tv_nsec / 1000000L);
    return text;
}

Reading TakeReading() {
    Reading r;
    r.time = UtcTimeNow();
    struct Read32 {
        std::uint32_t category, setting;
        std::optional<std::uint32_t> Reading::*field;
    };
    static constexpr Read32 kReads32[] = {
        {kStatusCategory, 1, &Reading::locked},         {kStatusCategory, 4, &Reading::modulation},
        {kStatusCategory, 5, &Reading::codeRate},       {kStatisticsCategory, 1, &Reading::powerLevel},
        {kStatisticsCategory, 2, &Reading::snr},        {kStatisticsCategory, 3, &Reading::mer},
        {kStatisticsCategory, 4, &Reading::esN0},       {kStatisticsCategory, 5, &Reading::ebN0},
        {kStatisticsCategory, 6, &Reading::linkMargin},
    };
    for (const Read32& read : kReads32) {
        std::uint32_t value = 0;
        if (const HvxResult result = HvxGetSetting(read.category, read.setting, &value);
            result != HVX_OK) {
            r.error = result;
            return r;
        }
        r.*read.field = value;
    }
    struct Read64 {
        std::uint32_t setting;
        std::optional<std::uint64_t> Reading::*field;
    };
    static constexpr Read64 kReads64[] = {{11, &Reading::berPostLdpc}, {12, &Reading::berPostBch}};
    for (const Read64& read : kReads64) {
        std::uint64_t value = 0;
        if (const HvxResult result = HvxGetSetting64(read.setting, &value); result != HVX_OK) {
            r.error = result;
            return r;
        }
        r.*read.field = value;
    }
    return r;
}

template <typename T, typename Format>
std::string Shown(const std::optional<T>& value, Format format) {
    return value ? ToUtf8(format(*value)) : std::string();
}

std::string TextLine(const Reading& r) {
    const auto ratio = [](std::uint64_t v) { return BitErrorRatioText(v, false); };
    const std::string fields[] = {
        r.time,
        Shown(r.locked, LockedText),
        Shown(r.modulation, ModulationText),
        Shown(r.codeRate, CodeRateText),
        Shown(r.powerLevel, PowerLevelText),
        Shown(r.snr, SignalRatioText),
        Shown(r.mer, SignalRatioText),
        Shown(r.esN0, SignalRatioText),
        Shown(r.ebN0, MarginText),
        Shown(r.linkMargin, MarginText),
        Shown(r.berPostLdpc, ratio),
        Shown(r.berPostBch, ratio),
    };
    std::string line;
    for (const std::string& field : fields) {
        line += (line.empty() ? "" : "\t") + field;
    }
    if (r.error) {
        line += std::string("\t") + HvxResultName(*r.error);
    }
    return line;
}

constexpr const char* kCsvHeader =
    "time,lock,modulation,code_rate,power_level_dbmv,snr_db,mer_db,es_n0_db,eb_n0_db,"
    "link_margin_db,ber_post_ldpc,ber_post_bch,error";

// Where the dialog shows a marker ("-", "N/A") the row has an empty field.
bool IsMarker(const std::wstring& shown) { return shown == L"-" || shown == L"N/A"; }

template <typename Format>
std::string Tenths(const std::optional<std::uint32_t>& value, Format shownAs) {
    if (!value || IsMarker(shownAs(*value))) {
        return {};
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<std::int32_t>(*value) / 10.0);
    return text;
}

std::string Ratio(const std::optional<std::uint64_t>& value) {
    if (!value || IsMarker(BitErrorRatioText(*value, false))) {
        return {};
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.3e", static_cast<double>(*value) / 18446744073709551616.0);
    return text;
}

std::string Code(const std::optional<std::uint32_t>& value) {
    return value ? std::to_string(*value) : std::string();
}

std::string CsvRow(const Reading& r) {
    const std::string fields[] = {
        r.time,
        r.locked ? (*r.locked == 1 ? "1" : "0") : "",
        Code(r.modulation),
        Code(r.codeRate),
        Tenths(r.powerLevel, PowerLevelText),
        Tenths(r.snr, SignalRatioText),
        Tenths(r.mer, SignalRatioText),
        Tenths(r.esN0, SignalRatioText),
        Tenths(r.ebN0, MarginText),
        Tenths(r.linkMargin, MarginText),
        Ratio(r.berPostLdpc),
        Ratio(r.berPostBch),
        r.error ? HvxResultName(*r.error) : "",
    };
    std::string row;
    bool first = true;
    for (const std::string& field : fields) {
        row += (first ? "" : ",") + field;
        first = false;
    }
    return row;
}

// Waits until the deadline or an interrupt.
void WaitUntil(const timespec& deadline) {
    while (!g_interrupted) {
        const int result = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
        if (result != EINTR) {
            return;
        }
    }
}

timespec Advance(timespec t, std::uint32_t milliseconds) {
    t.tv_sec += milliseconds / 1000;
    t.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    if (t.tv_nsec >= 1000000000L) {
        t.tv_sec += 1;
        t.tv_nsec -= 1000000000L;
    }
    return t;
}

bool Before(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

}  // namespace

int RunMonitor(Session& session, const Invocation& invocation) {
    const ParsedMonitorOptions parsed = ParseMonitorOptions(invocation);
    if (!parsed.error.empty()) {
        return UsageError(parsed.error, "monitor");
    }
    const MonitorOptions& options = parsed.options;
    if (!session.ChoosePort() || !session.OpenPort()) {
        return kExitFailure;
    }
    CatchInterrupt();
    if (options.csv) {
        std::printf("%s\n", kCsvHeader);
        std::fflush(stdout);
    }
    bool anyFailed = false;
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (std::uint64_t n = 0; !options.count || n < *options.count; ++n) {
        if (n > 0) {
            WaitUntil(next);
        }
        if (g_interrupted) {
            return kExitOk;
        }
        next = Advance(next, options.intervalMs);
        const Reading reading = TakeReading();
        if (g_interrupted && reading.error) {
            return kExitOk;   // the read was cut short by Ctrl-C, not by the module
        }
        std::printf("%s\n", (options.csv ? CsvRow(reading) : TextLine(reading)).c_str());
        std::fflush(stdout);
        if (reading.error) {
            anyFailed = true;
            PrintHandlerError(*reading.error);
        }
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (Before(next, now)) {
            next = now;   // a slow reading delays the next one, it does not bunch them
        }
    }
    return anyFailed ? kExitFailure : kExitOk;
}
