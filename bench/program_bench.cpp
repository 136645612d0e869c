// The two programs against the paced simulator: hvx5170ctl show and the
// dialog program offscreen.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "bench/bench_child.h"
#include "bench/bench_figures.h"
#include "bench/bench_line.h"
#include "bench/reference_run.h"

namespace {


// Peak resident memory of a running process, from /proc (KiB).
long PeakRssKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}

// The dialog program reads its port from its stored settings.
void StorePort(const std::string& configHome, const std::string& port) {
    std::filesystem::create_directories(configHome + "/Quarnex");
    std::ofstream settings(configHome + "/Quarnex/hvx5170util.conf");
    settings << "[Hvx5170Util]\nComPort=" << port << "\n";
}

// One run of hvx5170ctl show with the panels given, on a paced simulator of
// its own: the process's end and the simulator's log.
struct ShowRun {
    ChildEnd end;
    double wireSeconds = 0;
    std::vector<std::string> requests;
    std::vector<LoggedExchange> exchanges;
};

ShowRun RunShow(const BenchPrograms& programs, const std::vector<std::string>& panels) {
    ScratchDir scratch;
    const std::string log = scratch.Path() + "/sim.log";
    SimProcess sim(programs.sim, PacedSimLogging(log));
    if (sim.Path().empty()) throw std::runtime_error("hvx5170-sim did not start");

    std::vector<std::string> args = {"--port", sim.Path(), "show"};
    args.insert(args.end(), panels.begin(), panels.end());
    const auto started = BenchClock::now();
    const pid_t pid = SpawnProgram(programs.ctl, args, {"XDG_CONFIG_HOME=" + scratch.Path()}, -1, -1);
    ShowRun run;
    run.end = WaitChild(pid, started);
    if (!WIFEXITED(run.end.status) || WEXITSTATUS(run.end.status) != 0)
        throw std::runtime_error("hvx5170ctl show failed");
    run.wireSeconds = static_cast<double>(CharactersInSimLog(log)) * kCharSeconds;
    run.requests = RequestsInSimLog(log);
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

}  // namespace

Figures MeasureCtlShow(const BenchPrograms& programs) {
    if (programs.ctl.empty()) return {};
    const ShowRun show = RunShow(programs, {});
    const ChildEnd& end = show.end;
    const double wireSeconds = show.wireSeconds;
    const ShowRun status = RunShow(programs, {"status"});
    // The same exchanges from the least client, each on a simulator of its own.
    const ReferenceRun showReference = RunReference(programs.sim, programs.reference, show.exchanges);
    const ReferenceRun statusReference = RunReference(programs.sim, programs.reference, status.exchanges);

    // The same program doing no more than starting and printing its help.
    const auto helpStarted = BenchClock::now();
    const ChildEnd help = WaitChild(SpawnProgram(programs.ctl, {"--help"}, {}, -1, -1), helpStarted);
    return {
        {"show.time", end.wallSeconds * 1e3},
        {"show.cpu", end.cpuSeconds * 1e3},
        {"show.startup", help.wallSeconds * 1e3},
        {"show.wire", wireSeconds * 1e3},
        {"show.ratio", end.wallSeconds / wireSeconds},
        {"rss.ctl", static_cast<double>(end.maxRssKiB) / 1024.0},
        {"status.time", status.end.wallSeconds * 1e3},
        {"status.wire", status.wireSeconds * 1e3},
        {"status.ratio", status.end.wallSeconds / status.wireSeconds},
        {"status.share", status.end.wallSeconds / end.wallSeconds},
        {"status.requests", static_cast<double>(status.requests.size())},
        {"status.beyond", ReadsBeyondStatus(status.requests)},
        {"show.requests", static_cast<double>(show.requests.size())},
        {"show.reference", showReference.end.wallSeconds * 1e3},
        {"show.simline", showReference.end.wallSeconds / showReference.wireSeconds},
        {"show.tool", end.wallSeconds / showReference.end.wallSeconds},
        {"status.reference", statusReference.end.wallSeconds * 1e3},
        {"status.simline", statusReference.end.wallSeconds / statusReference.wireSeconds},
        {"status.tool", status.end.wallSeconds / statusReference.end.wallSeconds},
    };
}

Figures MeasureDialog(const BenchPrograms& programs) {
    if (programs.dialog.empty()) return {};
    ScratchDir scratch;
    const std::string log = scratch.Path() + "/sim.log";
    SimProcess sim(programs.sim, PacedSimLogging(log));
    if (sim.Path().empty()) throw std::runtime_error("hvx5170-sim did not start");
    StorePort(scratch.Path(), sim.Path());

    int trace[2];
    if (pipe2(trace, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const auto started = BenchClock::now();
    const pid_t pid = SpawnProgram(programs.dialog, {},
                                   {"XDG_CONFIG_HOME=" + scratch.Path(), "QT_QPA_PLATFORM=offscreen",
                                    "HVX5170UTIL_TRACE=1"},
                                   -1, trace[1]);
    close(trace[1]);

    // "status: ..." for each status text, "idle" when a flow has ended: the
    // first idle follows the start-up's connection check and full refresh.
    double firstStatusMs = -1;
    double refreshedMs = -1;
    long peakKiB = 0;
    std::string line;
    const auto giveUp = started + std::chrono::seconds(30);
    while (refreshedMs < 0 && BenchClock::now() < giveUp) {
        pollfd readable{trace[0], POLLIN, 0};
        if (poll(&readable, 1, 100) <= 0) continue;
        char c = 0;
        if (read(trace[0], &c, 1) != 1) break;
        if (c != '\n') {
            line += c;
            continue;
        }
        const double atMs = std::chrono::duration<double, std::milli>(BenchClock::now() - started).count();
        if (line.rfind("status: ", 0) == 0 && firstStatusMs < 0) firstStatusMs = atMs;
        if (line == "idle") {
            refreshedMs = atMs;
            peakKiB = PeakRssKiB(pid);
        }
        line.clear();
    }
    kill(pid, SIGTERM);
    WaitChild(pid, started);
    close(trace[0]);
    if (firstStatusMs < 0 || refreshedMs < 0) throw std::runtime_error("the dialog program did not refresh");
    return {
        {"dialog.startup", firstStatusMs},
        {"dialog.refreshed", refreshedMs},
        {"dialog.wire", static_cast<double>(CharactersInSimLog(log)) * kCharSeconds * 1e3},
        {"rss.dialog", static_cast<double>(peakKiB) / 1024.0},
    };
}
