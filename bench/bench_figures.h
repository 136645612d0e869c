// The measurements: each returns named figures for one run.
#pragma once

#include <map>
#include <string>

// name -> value; a measurement that could not run leaves its figures out.
using Figures = std::map<std::string, double>;

struct BenchPrograms {
    std::string ctl;            // hvx5170ctl
    std::string dialog;   // hvx5170util; empty when not built
    std::string monitorProbe;   // hvx_monitor_probe; empty when not built
    std::string exporter;       // hvx5170-exporter; empty when not built
    std::string reference;      // hvx_reference_client
};

// Reply latency over a pseudo-terminal, ours and the 1 ms loop (ms).
Figures MeasureReplyLatency(int samplesPerMethod);
// CPU time of an unanswered 5000 ms read in category 0x7F (ms).
Figures MeasureWaitingCpu();
// How the benchmarks reach the simulator: on its pty, or through ser2net on
// loopback as tcp:// or rfc2217://.
enum class BenchRoute { Direct, Raw, Rfc2217 };
// "" for Direct, else "net.raw." or "net.rfc2217.", then prefix.
std::string RouteKey(BenchRoute route, const std::string& prefix);

// 256 KiB uploads of each module family against the paced simulator.
Figures MeasureUploads(BenchRoute route = BenchRoute::Direct);
// Reads of (0x01, 5) and hvx5170ctl show against the paced simulator, on its
// pty and through ser2net, in the same run.
Figures MeasureNetworkReadsAndShow(const BenchPrograms& programs, int reads);
// Eight hvx5170ctl upgrades at once, each against its own paced simulator,
// half of them through ser2net: each one's time against its line bound.
Figures MeasureFleet(const BenchPrograms& programs);
// Reads of (0x01, 5) one after another on the paced simulator: time per
// exchange against its wire time and against the reference client's.
Figures MeasurePacedExchanges(const BenchPrograms& programs, int exchanges);
// hvx5170ctl show on the paced simulator: time, wire time, peak memory; the
// reference client replaying the same exchanges beside it.
Figures MeasureCtlShow(const BenchPrograms& programs);
// The dialog offscreen: start-up to its first status text, peak memory after
// the first full refresh.
Figures MeasureDialog(const BenchPrograms& programs);
// The dialog with its signal monitor reading 4 times a second: share of one
// core it takes (%) and the readings it made per second.
Figures MeasureMonitor(const BenchPrograms& programs);
// hvx5170ctl monitor --csv --interval 0 for `readings` readings: readings per
// second against the wire bound of the characters its reads put on the line.
Figures MeasureCtlMonitor(const BenchPrograms& programs, int readings);
// hvx5170ctl monitor --live --interval 250 on a pseudo-terminal for `seconds`:
// its processor time as a share of one core.
Figures MeasureLiveMonitorCpu(const BenchPrograms& programs, int seconds);
// hvx5170-exporter watching eight paced simulators, half through ser2net: a
// scrape against the slowest module's wire time for one reading, processor
// time between scrapes, resident memory over 10,000 scrapes.
Figures MeasureExporter(const BenchPrograms& programs);
// The uploads and the single read with the other core kept busy by a bounded
// busy loop pinned to it; each figure is the worst of `repeats` runs.
Figures MeasureUnderLoad(const BenchPrograms& programs, int repeats);
// What loading Qt6Core costs a program's start: a program that does nothing,
// with and without the library, and hvx5170ctl --help (ms, medians of `runs`).
Figures MeasureQtStartCost(const BenchPrograms& programs, int runs);
