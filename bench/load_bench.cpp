// The tool on a busy machine: the uploads and the single read while a busy
// loop holds the other core; and what loading Qt6Core costs a start.
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "bench/bench_child.h"
#include "bench/bench_figures.h"
#include "bench/bench_stats.h"

namespace {

// A process that spins on the machine's last core until it is ended, and at
// most for a bound, so that a benchmark that dies leaves no spinning behind.
class BusyCore {
public:
    BusyCore() {
        m_pid = fork();
        if (m_pid < 0) throw std::runtime_error("fork failed");
        if (m_pid > 0) return;
        cpu_set_t core;
        CPU_ZERO(&core);
        CPU_SET(std::max(1u, std::thread::hardware_concurrency()) - 1, &core);
        sched_setaffinity(0, sizeof core, &core);
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(10);
        volatile unsigned long spins = 0;
        while (std::chrono::steady_clock::now() < giveUp) {
            for (int i = 0; i < 100000; ++i) spins = spins + 1;
        }
        _exit(0);
    }
    ~BusyCore() {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    BusyCore(const BusyCore&) = delete;
    BusyCore& operator=(const BusyCore&) = delete;

private:
    pid_t m_pid = -1;
};

// Keeps the larger of each ratio, with the figures of the same run that
// tell where its time went ("upload.5170.ratio": "upload.5170.beyond", ...).
void KeepWorst(Figures& worst, const Figures& run) {
    for (const auto& [key, value] : run) {
        if (key.size() < 6 || key.compare(key.size() - 6, 6, ".ratio") != 0) continue;
        auto found = worst.find("load." + key);
        if (found != worst.end() && found->second >= value) continue;
        worst["load." + key] = value;
        const std::string stem = key.substr(0, key.size() - 6);
        for (const char* companion : {".beyond", ".stalls"}) {
            const auto same = run.find(stem + companion);
            if (same != run.end()) worst["load." + stem + companion] = same->second;
        }
    }
}

double MedianStartMs(const std::string& program, const std::vector<std::string>& args, int runs) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        std::vector<std::string> argv{program};
        argv.insert(argv.end(), args.begin(), args.end());
        ms.push_back(RunMeasured(argv).wallSeconds * 1e3);
    }
    return Median(ms);
}

}  // namespace

Figures MeasureUnderLoad(const BenchPrograms& programs, int repeats) {
    Figures worst;
    BusyCore busy;
    for (int i = 0; i < repeats; ++i) {
        KeepWorst(worst, MeasureUploads());
        KeepWorst(worst, MeasurePacedExchanges(programs, 200));
    }
    return worst;
}

Figures MeasureQtStartCost(const BenchPrograms& programs, int runs) {
    Figures figures;
    // Taken in turns, so that a change in the machine's load touches both alike.
    std::vector<double> plain, withQt;
    for (int i = 0; i < runs; ++i) {
        plain.push_back(MedianStartMs(HVX_BENCH_START_PLAIN, {}, 1));
        withQt.push_back(MedianStartMs(HVX_BENCH_START_QT, {}, 1));
    }
    figures["start.plain"] = Median(plain);
    figures["start.qt"] = Median(withQt);
    figures["start.qtcost"] = Median(withQt) - Median(plain);
    if (!programs.ctl.empty()) figures["start.ctl"] = MedianStartMs(programs.ctl, {"--help"}, runs);
    return figures;
}
