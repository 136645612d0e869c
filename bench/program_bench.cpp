// The two programs against the paced simulator: hvx5170ctl show and the
// dialog program offscreen.
#include <algorithm>
#include <csignal>
#include <optional>
#include <stdexcept>

#include "bench/bench_child.h"
#include "bench/bench_figures.h"
#include "bench/bench_line.h"
#include "bench/bench_stats.h"
#include "bench/reference_run.h"
#include "tests/support/stored_port.h"

namespace {

// One run of hvx5170ctl show with the panels given, on a paced simulator of
// its own: the process's end and the simulator's log.
struct ShowRun {
    ProcessResult end;
    double wireSeconds = 0;
    std::vector<std::string> requests;
    std::vector<LoggedExchange> exchanges;
};

ShowRun RunShow(const BenchPrograms& programs, const std::vector<std::string>& panels) {
    ScratchDir scratch("bench");
    const SimLog log(scratch / "sim.log");
    BenchSim sim(PacedSimLogging(log));

    std::vector<std::string> argv = {programs.ctl, "--port", sim.LinePath(), "show"};
    argv.insert(argv.end(), panels.begin(), panels.end());
    ShowRun run;
    run.end = RunMeasured(argv, {{"XDG_CONFIG_HOME", scratch.Path().string()}});
    run.wireSeconds = WireSeconds(log);
    for (const LoggedFrame& request : log.Requests()) run.requests.push_back(request.text);
    run.exchanges = ExchangesInSimLog(log);
    return run;
}

// Requests of show status beyond the check's type and mode reads and the
// status panel's own reads of category 0x91.
double ReadsBeyondStatus(const std::vector<std::string>& requests) {
    double beyond = 0;
    for (const std::string& request : requests) {
        const bool own = request.rfind(".600105r", 0) == 0 || request.rfind(".608501r", 0) == 0 ||
                         request.rfind(".6091", 0) == 0;
        if (!own) ++beyond;
    }
    return beyond;
}

// The reference client's exchanges, from its first request to its last
// reply: the simulator's pacing and the line, without the start and exit of
// a process or the client's reading of its list and opening of the port.
double ExchangesMs(const ReferenceRun& run) { return run.replyEndsMs.back() - run.firstRequestMs; }

// A 20 ms program run once is at the mercy of one scheduling hiccup: single
// runs of show status ranged 0.98-1.09 of the reference. Each figure below
// is the median of this many runs of the tool, each beside a run of the
// reference, taken in turn so that both see the machine alike.
constexpr int kPairedRuns = 5;

// The median of one value over the paired runs.
template <typename Run, typename Value>
double MedianOf(const std::vector<Run>& runs, Value value) {
    std::vector<double> values;
    for (const Run& run : runs) values.push_back(value(run));
    return Median(values);
}

double WallMs(const ProcessResult& end) { return end.wallSeconds * 1e3; }

}  // namespace

Figures MeasureCtlShow(const BenchPrograms& programs) {
    if (programs.ctl.empty()) return {};
    std::vector<ShowRun> shows;
    std::vector<ShowRun> statuses;
    std::vector<ReferenceRun> showReferences;
    std::vector<ReferenceRun> statusReferences;
    for (int pair = 0; pair < kPairedRuns; ++pair) {
        shows.push_back(RunShow(programs, {}));
        statuses.push_back(RunShow(programs, {"status"}));
        // The same exchanges from the least client, each on a simulator of its own.
        showReferences.push_back(RunReference(programs.reference, shows.front().exchanges));
        statusReferences.push_back(RunReference(programs.reference, statuses.front().exchanges));
    }
    const ShowRun& show = shows.front();
    const ShowRun& status = statuses.front();
    const double showMs = MedianOf(shows, [](const ShowRun& run) { return WallMs(run.end); });
    const double statusMs = MedianOf(statuses, [](const ShowRun& run) { return WallMs(run.end); });
    const double showReferenceMs = MedianOf(showReferences, [](const ReferenceRun& run) { return WallMs(run.end); });
    const double statusReferenceMs =
        MedianOf(statusReferences, [](const ReferenceRun& run) { return WallMs(run.end); });
    const double showExchangesMs = MedianOf(showReferences, ExchangesMs);
    const double statusExchangesMs = MedianOf(statusReferences, ExchangesMs);
    const double showWireMs = show.wireSeconds * 1e3;
    const double statusWireMs = status.wireSeconds * 1e3;
    // The reference's runs are timed against their own simulators' wire time.
    const double showReferenceWireMs = showReferences.front().wireSeconds * 1e3;
    const double statusReferenceWireMs = statusReferences.front().wireSeconds * 1e3;

    // The same program doing no more than starting and printing its help.
    const ProcessResult help = RunMeasured({programs.ctl, "--help"});
    return {
        {"show.time", showMs},
        {"show.cpu", MedianOf(shows, [](const ShowRun& run) { return run.end.processorSeconds * 1e3; })},
        {"show.startup", WallMs(help)},
        {"show.wire", showWireMs},
        {"show.ratio", showMs / showWireMs},
        {"rss.ctl", MedianOf(shows, [](const ShowRun& run) { return run.end.maxResidentKiB / 1024.0; })},
        {"status.time", statusMs},
        {"status.wire", statusWireMs},
        {"status.ratio", statusMs / statusWireMs},
        {"status.share", statusMs / showMs},
        {"status.requests", static_cast<double>(status.requests.size())},
        {"status.beyond", ReadsBeyondStatus(status.requests)},
        {"show.requests", static_cast<double>(show.requests.size())},
        {"show.reference", showReferenceMs},
        {"show.reference.exchanges", showExchangesMs},
        {"show.simline", showExchangesMs / showReferenceWireMs},
        {"show.process", showReferenceMs / showExchangesMs},
        {"show.reference.ratio", showReferenceMs / showReferenceWireMs},
        {"show.tool", showMs / showReferenceMs},
        {"status.reference", statusReferenceMs},
        {"status.reference.exchanges", statusExchangesMs},
        {"status.simline", statusExchangesMs / statusReferenceWireMs},
        {"status.process", statusReferenceMs / statusExchangesMs},
        {"status.reference.ratio", statusReferenceMs / statusReferenceWireMs},
        {"status.tool", statusMs / statusReferenceMs},
        {"show.sim.late.p99", MedianOf(showReferences, [](const ReferenceRun& run) { return run.pacing.lateP99Us; })},
    };
}

Figures MeasureDialog(const BenchPrograms& programs) {
    if (programs.dialog.empty()) return {};
    ScratchDir scratch("bench");
    const SimLog log(scratch / "sim.log");
    BenchSim sim(PacedSimLogging(log));
    StoreComPort(scratch.Path(), sim.LinePath());

    // Its trace on standard error, read as lines from the pipe standard output shares.
    const auto started = BenchClock::now();
    ChildProcess dialog({programs.dialog},
                        {{"XDG_CONFIG_HOME", scratch.Path().string()}, {"QT_QPA_PLATFORM", "offscreen"},
                         {"HVX5170UTIL_TRACE", "1"}},
                        ChildProcess::kToOutput);

    // "status: ..." for each status text, "idle" when a flow has ended: the
    // first idle follows the start-up's connection check and full refresh.
    double firstStatusMs = -1;
    double refreshedMs = -1;
    long peakKiB = 0;
    const auto giveUp = started + std::chrono::seconds(30);
    while (refreshedMs < 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - BenchClock::now());
        const std::optional<std::string> line = dialog.ReadLine(std::max(left, std::chrono::milliseconds(0)));
        if (!line) break;
        const double atMs = std::chrono::duration<double, std::milli>(BenchClock::now() - started).count();
        if (line->rfind("status: ", 0) == 0 && firstStatusMs < 0) firstStatusMs = atMs;
        if (*line == "idle") {
            refreshedMs = atMs;
            peakKiB = PeakResidentKiB(dialog.Pid());
        }
    }
    dialog.Stop(SIGTERM);
    if (firstStatusMs < 0 || refreshedMs < 0) throw std::runtime_error("the dialog program did not refresh");
    return {
        {"dialog.startup", firstStatusMs},
        {"dialog.refreshed", refreshedMs},
        {"dialog.wire", WireSeconds(log) * 1e3},
        {"rss.dialog", static_cast<double>(peakKiB) / 1024.0},
    };
}
