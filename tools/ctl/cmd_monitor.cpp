// monitor: lock, signal figures and bit-error ratios on every reading, as
// lines, CSV rows or (--live) one block redrawn in place; the port is kept
// across hang-ups.
#include <unistd.h>

#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "display/utf8_text.h"
#include "panels/signal_monitor.h"
#include "tools/ctl/ctl_args.h"
#include "tools/ctl/ctl_commands.h"
#include "tools/ctl/ctl_json.h"
#include "tools/ctl/ctl_output.h"
#include "tools/ctl/ctl_session.h"
#include "tools/ctl/ctl_signals.h"
#include "tools/ctl/ctl_view.h"
#include "tools/ctl/live_screen.h"
#include "tools/ctl/monitor_rows.h"

namespace {

// False when the run is to stop: Ctrl-C, SIGTERM or SIGHUP, the quit key, or
// the live view's terminal gone. The keys are looked at on every call, also
// when the next reading is already due (--interval 0).
bool WaitForNextReading(std::uint64_t deadlineMs, LiveScreen* screen) {
    for (;;) {
        const WaitEnd end = WaitForInterruption(deadlineMs, screen != nullptr ? screen->KeyboardFd() : -1);
        if (end == WaitEnd::kInterrupted) return false;
        if (screen != nullptr && screen->QuitTyped()) return false;
        if (end == WaitEnd::kDeadline) return true;
    }
}

// The CSV columns under the same names: numbers as numbers, lock true or
// false, time and error as texts, null where nothing was read or the dialog
// shows a marker.
Json JsonRow(const std::string& time, const SignalReading& reading) {
    Json row = Json::object({{"time", time}});
    for (const PlainColumn& column : PlainColumns(reading)) {
        Json value = nullptr;
        if (column.number) {
            value = column.item == SignalItem::Lock ? Json(*column.number == 1) : Json(*column.number);
        }
        row[column.name] = value;
    }
    row["error"] = reading.result != HVX_OK ? Json(HvxResultName(reading.result)) : Json(nullptr);
    return row;
}

class Output {
public:
    Output(const MonitorOptions& options, bool json, const std::string& portText)
        : m_csv(options.csv), m_json(json),
          m_live(options.live ? std::make_unique<LiveScreen>(portText) : nullptr) {
        if (m_csv || (!m_json && !m_live)) {
            std::printf("%s\n", (m_csv ? CsvHeader() : TextHeader()).c_str());
            FlushResults();
        }
    }

    LiveScreen* Screen() { return m_live.get(); }

    // False when the reading could not be written: the run ends there.
    bool Show(const SignalReading& reading, const SignalPeaks& peaks, const ReadingRate& rate) {
        if (m_live) {
            m_live->Draw(reading, peaks, rate.PerSecond());
        } else if (m_json) {
            PrintJson(JsonRow(UtcTimeNow(), reading));
        } else {
            const std::string time = UtcTimeNow();
            std::printf("%s\n", (m_csv ? CsvRow(time, reading) : TextLine(time, reading)).c_str());
        }
        return FlushResults();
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

// Waits while the device is another client's: true when the user typed the
// key that takes it back, false when the run is to stop.
bool WaitForResumeKey(LiveScreen& screen) {
    for (;;) {
        if (WaitForInterruption(std::numeric_limits<std::uint64_t>::max(), screen.KeyboardFd()) ==
            WaitEnd::kInterrupted) {
            return false;
        }
        if (screen.QuitTyped()) return false;
        if (screen.TakeResumeTyped()) return true;
    }
}

// What comes next once the line has gone, for the note after "line lost".
std::string NextStep(const LineKeeper& keeper, const std::string& portText, bool live) {
    if (keeper.WaitsForUser()) {
        // The taker may be upgrading the module: taking the device back would cut that off.
        return ": " + LineFaultText(keeper.Fault()) + "; it is not taken back while that client may use it" +
               (live ? std::string("; press ") + LiveScreen::kResumeKey + " to take it back, " +
                           LiveScreen::kQuitKey + " to quit"
                     : std::string());
    }
    if (AnotherClientHasTheDevice(keeper.Fault())) {
        return ": " + LineFaultText(keeper.Fault()) + "; opening " + portText + " again in " +
               std::to_string(keeper.WaitMs() / 1000) + " s";
    }
    return "; opening " + portText + " again in " + std::to_string(keeper.WaitMs()) +
           " ms, then less often while it stays away";
}

}  // namespace

int RunMonitor(Session& session, const Invocation& invocation) {
    const ParsedMonitorOptions parsed = ParseMonitorOptions(invocation);
    if (!parsed.error.empty()) {
        return UsageError(parsed.error, "monitor");
    }
    const MonitorOptions& options = parsed.options;
    if (options.live && !isatty(STDOUT_FILENO)) {
        return UsageError("--live needs a terminal for its output; for a file or a pipe use --csv",
                          "monitor");
    }
    const bool json = invocation.Has("json");
    if (json && (options.csv || options.live)) {
        return UsageError("monitor prints one form: --json, --csv or --live", "monitor");
    }
    const int connected = session.Connect(PortUse::kRead);
    // A device that another client of the terminal server holds (an upgrade,
    // say) is waited for, as when it is taken after the start.
    const bool held = connected == kExitFailure && session.App().m_lineFault == LineFault::DeviceHeld;
    if (connected != kExitOk && !held) {
        return connected;
    }
    SetInterruptRule(InterruptRule::kEndBetweenReadings);
    const std::string portText = ToUtf8(session.PortText());
    Output output(options, json, portText);
    LineKeeper keeper(session.App(), session.PortText());
    if (held && keeper.AfterReading(HVX_E_TX_FAILED, NowMs())) {
        output.Note("waiting for the device" + NextStep(keeper, portText, output.Screen() != nullptr));
    }
    SignalPeaks peaks;
    ReadingRate rate;
    bool anyFailed = held;
    std::uint64_t taken = 0;
    std::uint64_t next = NowMs();
    while (!options.count || taken < *options.count) {
        if (keeper.Lost()) {
            if (keeper.WaitsForUser()) {
                // Without a keyboard nobody can say when to take it back: the run ends.
                if (output.Screen() == nullptr || !WaitForResumeKey(*output.Screen())) break;
                keeper.Resume(NowMs());
            }
            if (!WaitForNextReading(keeper.NextAttemptMs(), output.Screen())) break;
            if (keeper.TryReopen(NowMs())) {
                output.Note(ToUtf8(kLineBackText));
                next = NowMs();
            }
            continue;
        }
        if (!WaitForNextReading(next, output.Screen())) break;
        next += options.intervalMs;
        const SignalReading reading = MonitorReadingSet().Read();
        ++taken;
        const std::uint64_t now = NowMs();
        rate.Add(now);
        peaks.Take(reading);
        if (!output.Show(reading, peaks, rate)) break;
        if (reading.result != HVX_OK) {
            anyFailed = true;
            if (keeper.AfterReading(reading.result, now)) {
                output.Note(ToUtf8(kLineLostText) + NextStep(keeper, portText, output.Screen() != nullptr));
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
