// The two programs against the paced simulator: hvx5170ctl show and the
// dialog program offscreen.
#include <algorithm>
#include <csignal>
#include <optional>
#include <stdexcept>

#include "bench/bench_child.h"
#include "bench/bench_figures.h"
#include "bench/bench_line.h"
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

}  // namespace

Figures MeasureCtlShow(const BenchPrograms& programs) {
    if (programs.ctl.empty()) return {};
    const ShowRun show = RunShow(programs, {});
    const ProcessResult& end = show.end;
    const double wireSeconds = show.wireSeconds;
    const ShowRun status = RunShow(programs, {"status"});
    // The same exchanges from the least client, each on a simulator of its own.
    const ReferenceRun showReference = RunReference(programs.reference, show.exchanges);
    const ReferenceRun statusReference = RunReference(programs.reference, status.exchanges);

    // The same program doing no more than starting and printing its help.
    const ProcessResult help = RunMeasured({programs.ctl, "--help"});
    return {
        {"show.time", end.wallSeconds * 1e3},
        {"show.cpu", end.processorSeconds * 1e3},
        {"show.startup", help.wallSeconds * 1e3},
        {"show.wire", wireSeconds * 1e3},
        {"show.ratio", end.wallSeconds / wireSeconds},
        {"rss.ctl", static_cast<double>(end.maxResidentKiB) / 1024.0},
        {"status.time", status.end.wallSeconds * 1e3},
        {"status.wire", status.wireSeconds * 1e3},
        {"status.ratio", status.end.wallSeconds / status.wireSeconds},
        {"status.share", status.end.wallSeconds / end.wallSeconds},
        {"status.requests", static_cast<double>(status.requests.size())},
        {"status.beyond", ReadsBeyondStatus(status.requests)},
        {"show.requests", static_cast<double>(show.requests.size())},
        {"show.reference", showReference.end.wallSeconds * 1e3},
        {"show.reference.exchanges", ExchangesMs(showReference)},
        {"show.simline", ExchangesMs(showReference) / (showReference.wireSeconds * 1e3)},
        {"show.process", showReference.end.wallSeconds * 1e3 / ExchangesMs(showReference)},
        {"show.reference.ratio", showReference.end.wallSeconds / showReference.wireSeconds},
        {"show.tool", end.wallSeconds / showReference.end.wallSeconds},
        {"status.reference", statusReference.end.wallSeconds * 1e3},
        {"status.reference.exchanges", ExchangesMs(statusReference)},
        {"status.simline", ExchangesMs(statusReference) / (statusReference.wireSeconds * 1e3)},
        {"status.process", statusReference.end.wallSeconds * 1e3 / ExchangesMs(statusReference)},
        {"status.reference.ratio", statusReference.end.wallSeconds / statusReference.wireSeconds},
        {"status.tool", status.end.wallSeconds / statusReference.end.wallSeconds},
        {"show.sim.late.p99", showReference.pacing.lateP99Us},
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
