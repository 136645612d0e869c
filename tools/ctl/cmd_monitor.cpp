// monitor: lock, signal figures and bit-error ratios on every reading, as
// lines, CSV rows or (--live) one block redrawn in place; the port is kept
// across hang-ups.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "panels/signal_monitor.h"
#include "tools/ctl/ctl_args.h"
#include "tools/ctl/ctl_commands.h"
#include "tools/ctl/ctl_json.h"
#include "tools/ctl/ctl_session.h"
#include "tools/ctl/ctl_text.h"
#include "tools/ctl/ctl_view.h"
#include "tools/ctl/live_screen.h"
#include "tools/ctl/monitor_rows.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnStop(int) { g_stop = 1; }

std::uint64_t NowMs() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

// Ctrl-C, a terminal closed, a polite kill: each ends the run after the
// reading under way, with the run's own exit status. The signals stay blocked
// outside the waits between readings, so that none is lost between a check
// and a wait (and a reading is never cut in two).
class StopSignals {
public:
    StopSignals() {
        sigset_t stops;
        sigemptyset(&stops);
        for (int signal : kSignals) sigaddset(&stops, signal);
        sigprocmask(SIG_BLOCK, &stops, &m_waitMask);
        for (int signal : kSignals) sigdelset(&m_waitMask, signal);
        struct sigaction action {};
        action.sa_handler = OnStop;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(kSignals); ++i) {
            sigaction(kSignals[i], &action, &m_saved[i]);
        }
    }
    ~StopSignals() {
        for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &m_saved[i], nullptr);
        sigprocmask(SIG_SETMASK, &m_waitMask, nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Waits until deadlineMs, a stop signal or a key on keyboardFd (-1: none).
    // False when the run is to stop.
    bool WaitUntil(std::uint64_t deadlineMs, LiveScreen* screen) {
        // At least one ppoll, even past the deadline: a stop signal that came
        // during the reading is taken there.
        for (;;) {
            const std::uint64_t now = NowMs();
            const std::uint64_t left = now >= deadlineMs ? 0 : deadlineMs - now;
            const timespec timeout{static_cast<time_t>(left / 1000),
                                   static_cast<long>(left % 1000) * 1000000L};
            pollfd keyboard{screen != nullptr ? screen->KeyboardFd() : -1, POLLIN, 0};
            ppoll(&keyboard, 1, &timeout, &m_waitMask);
            if (g_stop) return false;
            if (screen != nullptr && screen->QuitTyped()) return false;
            if (NowMs() >= deadlineMs) return true;
        }
    }

private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
    sigset_t m_waitMask{};
    struct sigaction m_saved[std::size(kSignals)] {};
};

std::vector<std::string> SplitAt(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at = text.find(separator); at != std::string::npos;
         start = at + 1, at = text.find(separator, start)) {
        parts.push_back(text.substr(start, at - start));
    }
    parts.push_back(text.substr(start));
    return parts;
}

// The CSV columns under the same names: numbers as numbers, lock true or
// false, time and error as texts, null where the row has an empty field.
QJsonObject JsonRow(const std::string& time, const SignalReading& reading) {
    const std::vector<std::string> names = SplitAt(kCsvHeader, ',');
    const std::vector<std::string> fields = SplitAt(CsvRow(time, reading), ',');
    QJsonObject row;
    for (std::size_t i = 0; i < names.size() && i < fields.size(); ++i) {
        const QString name = QString::fromStdString(names[i]);
        const std::string& field = fields[i];
        if (field.empty()) {
            row.insert(name, QJsonValue::Null);
        } else if (name == QLatin1String("time") || name == QLatin1String("error")) {
            row.insert(name, QString::fromStdString(field));
        } else if (name == QLatin1String("lock")) {
            row.insert(name, field == "1");
        } else {
            row.insert(name, std::stod(field));
        }
    }
    return row;
}

class Output {
public:
    Output(const MonitorOptions& options, bool json, const std::string& portText)
        : m_csv(options.csv), m_json(json),
          m_live(options.live ? std::make_unique<LiveScreen>(portText) : nullptr) {
        if (m_csv) {
            std::printf("%s\n", kCsvHeader);
            std::fflush(stdout);
        }
    }

    LiveScreen* Screen() { return m_live.get(); }

    void Show(const SignalReading& reading, const SignalPeaks& peaks, const ReadingRate& rate) {
        if (m_live) {
            m_live->Draw(reading, peaks, rate.PerSecond());
            return;
        }
        const std::string time = UtcTimeNow();
        if (m_json) {
            PrintJson(JsonRow(time, reading));
            return;
        }
        std::printf("%s\n", (m_csv ? CsvRow(time, reading) : TextLine(time, reading)).c_str());
        std::fflush(stdout);
    }

    // A line on stderr; in the live view above the block.
    void Note(const std::string& text) {
        const std::string line = "hvx5170ctl: " + text;
        if (m_live) {
            m_live->Note(line);
        } else {
            PrintError(text);
        }
    }

    // A failed reading's code: on stderr for lines and rows; the live view
    // shows it in its block instead, where it does not scroll.
    void Failure(HvxResult result) {
        if (!m_live) PrintHandlerError(result);
    }

private:
    bool m_csv;
    bool m_json;
    std::unique_ptr<LiveScreen> m_live;
};

}  // namespace

int RunMonitor(Session& session, const Invocation& invocation) {
    const ParsedMonitorOptions parsed = ParseMonitorOptions(invocation);
    if (!parsed.error.empty()) {
        return UsageError(parsed.error, "monitor");
    }
    const MonitorOptions& options = parsed.options;
    if (options.live && !isatty(STDOUT_FILENO)) {
        return UsageError("--live redraws a terminal and the output is none; for a file or a pipe use --csv",
                          "monitor");
    }
    const bool json = invocation.Has("json");
    if (json && (options.csv || options.live)) {
        return UsageError("monitor prints one form: --json, --csv or --live", "monitor");
    }
    if (const int status = session.Connect(PortUse::kRead); status != kExitOk) {
        return status;
    }
    StopSignals stops;
    const std::string portText = ToUtf8(session.PortText());
    Output output(options, json, portText);
    LineKeeper keeper(session.App(), session.PortText());
    SignalPeaks peaks;
    ReadingRate rate;
    bool anyFailed = false;
    std::uint64_t taken = 0;
    std::uint64_t next = NowMs();
    while (!options.count || taken < *options.count) {
        if (keeper.Lost()) {
            if (!stops.WaitUntil(keeper.NextAttemptMs(), output.Screen())) break;
            if (keeper.TryReopen(NowMs())) {
                output.Note(ToUtf8(kLineBackText));
                next = NowMs();
            }
            continue;
        }
        if (!stops.WaitUntil(next, output.Screen())) break;
        next += options.intervalMs;
        const SignalReading reading = MonitorReadingSet().Read();
        ++taken;
        const std::uint64_t now = NowMs();
        rate.Add(now);
        peaks.Take(reading);
        output.Show(reading, peaks, rate);
        if (reading.result != HVX_OK) {
            anyFailed = true;
            if (keeper.AfterReading(reading.result, now)) {
                output.Note(ToUtf8(kLineLostText) + "; opening " + portText + " again every " +
                            std::to_string(LineKeeper::kRetryMs) + " ms");
            } else {
                output.Failure(reading.result);
            }
        }
        if (next < now) {
            next = now;   // a slow reading delays the next one, it does not bunch them
        }
    }
    return anyFailed ? kExitFailure : kExitOk;
}
