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

// One command's runs beside the reference's, as figures named "<key>.*".
struct PairedRuns {
    std::vector<ShowRun> tool;
    std::vector<ReferenceRun> reference;
};

// The tool's median whole run, and the reference's three factors beside it.
void AddPairedFigures(Figures& figures, const std::string& key, const PairedRuns& runs) {
    const double toolMs = MedianOf(runs.tool, [](const ShowRun& run) { return WallMs(run.end); });
    const double referenceMs = MedianOf(runs.reference, [](const ReferenceRun& run) { return WallMs(run.end); });
    const double exchangesMs = MedianOf(runs.reference, ExchangesMs);
    const double wireMs = runs.tool.front().wireSeconds * 1e3;
    // The reference's runs are timed against their own simulators' wire time.
    const double referenceWireMs = runs.reference.front().wireSeconds * 1e3;
    figures[key + ".time"] = toolMs;
    figures[key + ".wire"] = wireMs;
    figures[key + ".ratio"] = toolMs / wireMs;
    figures[key + ".requests"] = static_cast<double>(runs.tool.front().requests.size());
    figures[key + ".reference"] = referenceMs;
    figures[key + ".reference.exchanges"] = exchangesMs;
    figures[key + ".simline"] = exchangesMs / referenceWireMs;
    figures[key + ".process"] = referenceMs / exchangesMs;
    figures[key + ".reference.ratio"] = referenceMs / referenceWireMs;
    figures[key + ".tool"] = toolMs / referenceMs;
}

}  // namespace

Figures MeasureCtlShow(const BenchPrograms& programs) {
    if (programs.ctl.empty()) return {};
    PairedRuns show;
    PairedRuns status;
    for (int pair = 0; pair < kPairedRuns; ++pair) {
        show.tool.push_back(RunShow(programs, {}));
        status.tool.push_back(RunShow(programs, {"status"}));
        // The same exchanges from the least client, each on a simulator of its own.
        show.reference.push_back(RunReference(programs.reference, show.tool.front().exchanges));
        status.reference.push_back(RunReference(programs.reference, status.tool.front().exchanges));
    }
    Figures figures;
    AddPairedFigures(figures, "show", show);
    AddPairedFigures(figures, "status", status);
    figures["show.cpu"] = MedianOf(show.tool, [](const ShowRun& run) { return run.end.processorSeconds * 1e3; });
    figures["rss.ctl"] = MedianOf(show.tool, [](const ShowRun& run) { return run.end.maxResidentKiB / 1024.0; });
    figures["status.share"] = figures["status.time"] / figures["show.time"];
    figures["status.beyond"] = ReadsBeyondStatus(status.tool.front().requests);
    figures["show.sim.late.p99"] =
        MedianOf(show.reference, [](const ReferenceRun& run) { return run.pacing.lateP99Us; });
    // The same program doing no more than starting and printing its help.
    figures["show.startup"] = WallMs(RunMeasured({programs.ctl, "--help"}));
    return figures;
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
