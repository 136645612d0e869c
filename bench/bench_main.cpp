// hvx_bench: runs every measurement several times and prints one table with
// the machine, each figure's median over the runs and its goal.
//
//   hvx_bench [--runs N] [--samples N] [--only latency|cpu|upload|exchange|show|dialog|monitor|ctlmonitor|live|network|netupload|fleet|exporter|load|start]...
#include <sys/utsname.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_figures.h"
#include "bench/bench_stats.h"
#include "tests/support/programs.h"

namespace {

// Makes the test for an inclusive goal. The limit is captured by value, so the returned function
// works after this call has ended. AtMost(1.05) accepts 1.05 and rejects 1.051; a NaN fails too,
// since comparisons with it are false. Rows whose goal is strict, such as "< 0.1 ms", bring a
// lambda of their own.
std::function<bool(double)> AtMost(double goal) {
    return [goal](double v) { return v <= goal; };
}

// One line of the printed table. The goal text and the test are separate: goal is printed as it
// stands and met decides the last column, so a new limit has to be entered in both. The unit is
// text as well; the measurement must already return its value in that unit, because nothing here
// converts it.
struct FigureRow {
    const char* key;
    // Goes into a Markdown table cell as it is, so it must not contain a vertical bar.
    const char* label;
    const char* unit;
    const char* goal;                      // "" for none
    std::function<bool(double)> met;       // nullptr for none
};

// The figures in the order they are printed. A measurement may return a figure that has no row
// here; it is then collected but not shown, so a new figure needs its row, with the key spelled
// exactly as the measurement names it. A row may also carry a goal without a test:
// exporter.rss.growth says "flat" and leaves the Met column empty.
const std::vector<FigureRow>& Rows() {
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid. The rows hold plain pointers, which suits string literals but not text from a
    // temporary string.
    static const std::vector<FigureRow> rows = {
        {"latency.ours.median", "Reply latency, ours, median", "ms", "< 0.1 ms", [](double v) { return v < 0.1; }},
        {"latency.ours.p99", "Reply latency, ours, p99", "ms", "", nullptr},
        {"latency.loop.median", "Reply latency, 1 ms loop, median", "ms", "", nullptr},
        {"latency.loop.p99", "Reply latency, 1 ms loop, p99", "ms", "", nullptr},
        {"latency.ratio", "Latency ratio loop / ours (medians)", "x", "", nullptr},
        {"cpu.ours", "CPU of a 5000 ms unanswered read, ours", "ms", "< 10 ms", [](double v) { return v < 10; }},
        {"cpu.loop", "CPU of a 5000 ms unanswered read, 1 ms loop", "ms", "", nullptr},
        {"cpu.ratio", "CPU ratio loop / ours", "x", "", nullptr},
        {"upload.5130v13.time", "Upload 256 KiB, 5130 v13 (hex), time", "s", "", nullptr},
        {"upload.5130v13.bound", "Upload 256 KiB, 5130 v13, line bound", "s", "", nullptr},
        {"upload.5130v13.ratio", "Upload 5130 v13, time / bound", "x", "<= 1.03", [](double v) { return v <= 1.03; }},
        {"upload.5130v13.beyond", "Upload 5130 v13, median exchange beyond its wire time", "us", "", nullptr},
        {"upload.5130v13.stalls", "Upload 5130 v13, share of time beyond bound in exchanges > 1 ms late", "", "", nullptr},
        {"upload.5130v14.time", "Upload 256 KiB, 5130 v14 (packed), time", "s", "", nullptr},
        {"upload.5130v14.bound", "Upload 256 KiB, 5130 v14, line bound", "s", "", nullptr},
        {"upload.5130v14.ratio", "Upload 5130 v14, time / bound", "x", "<= 1.03", [](double v) { return v <= 1.03; }},
        {"upload.5130v14.beyond", "Upload 5130 v14, median exchange beyond its wire time", "us", "", nullptr},
        {"upload.5130v14.stalls", "Upload 5130 v14, share of time beyond bound in exchanges > 1 ms late", "", "", nullptr},
        {"upload.5170.time", "Upload 256 KiB, 5170, time", "s", "", nullptr},
        {"upload.5170.bound", "Upload 256 KiB, 5170, line bound", "s", "", nullptr},
        {"upload.5170.ratio", "Upload 5170, time / bound", "x", "<= 1.03", [](double v) { return v <= 1.03; }},
        {"upload.5170.beyond", "Upload 5170, median exchange beyond its wire time", "us", "", nullptr},
        {"upload.5170.stalls", "Upload 5170, share of time beyond bound in exchanges > 1 ms late", "", "", nullptr},
        {"upload.5150.time", "Upload 256 KiB, 5150, time", "s", "", nullptr},
        {"upload.5150.bound", "Upload 256 KiB, 5150, line bound", "s", "", nullptr},
        {"upload.5150.ratio", "Upload 5150, time / bound", "x", "<= 1.03", [](double v) { return v <= 1.03; }},
        {"upload.5150.beyond", "Upload 5150, median exchange beyond its wire time", "us", "", nullptr},
        {"upload.5150.stalls", "Upload 5150, share of time beyond bound in exchanges > 1 ms late", "", "", nullptr},
        {"exchange.time", "Paced read (0x01, 5), time per exchange", "ms", "", nullptr},
        {"exchange.wire", "Paced read (0x01, 5), wire time", "ms", "", nullptr},
        {"exchange.ratio", "Paced read, time / wire", "x", "", nullptr},
        {"exchange.reference", "Paced read, reference client, per exchange", "ms", "", nullptr},
        {"exchange.typical", "Paced read, tool, median exchange", "ms", "", nullptr},
        {"exchange.reference.typical", "Paced read, reference client, median exchange", "ms", "", nullptr},
        {"exchange.simline", "Paced read, simulator + line: reference / wire (medians)", "x", "<= 1.10", AtMost(1.10)},
        {"exchange.tool", "Paced read, tool: tool / reference (medians)", "x", "<= 1.05", AtMost(1.05)},
        {"exchange.simline.mean", "Paced read, simulator + line: reference / wire (means)", "x", "", nullptr},
        {"exchange.tool.mean", "Paced read, tool: tool / reference (means)", "x", "", nullptr},
        {"exchange.sim.late", "Simulator, reply's last character after its due time, median", "us", "", nullptr},
        {"exchange.sim.late.p99", "Simulator, reply's last character after its due time, p99", "us", "", nullptr},
        {"exchange.sim.writes", "Simulator, writes per reply (19 characters)", "", "", nullptr},
        {"exchange.sim.fifo", "Simulator under SCHED_FIFO (1 yes, 0 no)", "", "", nullptr},
        {"exchange.slice.tool", "Tool's time slice while its port is open (sched_getattr)", "us", "", nullptr},
        {"exchange.slice.reference", "Reference client's time slice (sched_getattr)", "us", "", nullptr},
        {"show.time", "hvx5170ctl show, whole run", "ms", "", nullptr},
        {"show.cpu", "hvx5170ctl show, its CPU time (user + sys)", "ms", "", nullptr},
        {"show.startup", "hvx5170ctl --help, whole run (start and exit)", "ms", "", nullptr},
        {"show.wire", "hvx5170ctl show, wire time", "ms", "", nullptr},
        {"show.ratio", "hvx5170ctl show, time / wire", "x", "<= 1.10", [](double v) { return v <= 1.10; }},
        {"show.requests", "hvx5170ctl show, requests", "", "", nullptr},
        {"show.reference", "show's exchanges, reference client, whole run", "ms", "", nullptr},
        {"show.reference.exchanges", "show's exchanges, reference client, its first request to its last reply", "ms", "", nullptr},
        {"show.simline", "show, simulator + line: reference's exchanges / wire", "x", "<= 1.10", AtMost(1.10)},
        {"show.process", "show, a process's start, set-up and exit: reference whole run / its exchanges", "x", "", nullptr},
        {"show.reference.ratio", "show, reference whole run / wire", "x", "", nullptr},
        {"show.tool", "show, tool: tool / reference", "x", "<= 1.05", AtMost(1.05)},
        {"show.sim.late.p99", "show, simulator's reply ends after their due time, p99", "us", "", nullptr},
        {"status.time", "hvx5170ctl show status, whole run", "ms", "", nullptr},
        {"status.wire", "hvx5170ctl show status, wire time", "ms", "", nullptr},
        {"status.ratio", "hvx5170ctl show status, time / wire", "x", "", nullptr},
        {"status.share", "hvx5170ctl show status, time / full show", "x", "", nullptr},
        {"status.requests", "hvx5170ctl show status, requests", "", "", nullptr},
        {"status.reference", "show status's exchanges, reference client, whole run", "ms", "", nullptr},
        {"status.reference.exchanges", "show status's exchanges, reference client, its first request to its last reply", "ms", "", nullptr},
        {"status.simline", "show status, simulator + line: reference's exchanges / wire", "x", "<= 1.10", AtMost(1.10)},
        {"status.process", "show status, a process's start, set-up and exit: reference whole run / its exchanges", "x", "", nullptr},
        {"status.reference.ratio", "show status, reference whole run / wire", "x", "", nullptr},
        {"status.tool", "show status, tool: tool / reference", "x", "<= 1.05", AtMost(1.05)},
        {"status.beyond", "show status, requests beyond type, mode and 0x91", "", "= 0",
         [](double v) { return v == 0; }},
        {"rss.ctl", "Peak RSS, hvx5170ctl show", "MiB", "", nullptr},
        {"rss.dialog", "Peak RSS, dialog after full refresh", "MiB", "", nullptr},
        {"dialog.startup", "Dialog start to first status text", "ms", "", nullptr},
        {"dialog.refreshed", "Dialog start to end of full refresh", "ms", "", nullptr},
        {"dialog.wire", "Dialog start-up, wire time", "ms", "", nullptr},
        {"monitor.dialog.cpu", "Dialog with the signal monitor at 4 readings/s, CPU", "% of a core", "< 5 %",
         [](double v) { return v < 5; }},
        {"monitor.dialog.rate", "Dialog with the signal monitor, readings made", "per s", "", nullptr},
        {"ctlmonitor.rate", "hvx5170ctl monitor --interval 0, readings", "/s", "", nullptr},
        {"ctlmonitor.bound", "hvx5170ctl monitor, wire bound of its reads", "/s", "", nullptr},
        {"ctlmonitor.ratio", "hvx5170ctl monitor, rate / wire bound", "x", ">= 0.9", [](double v) { return v >= 0.9; }},
        {"ctlmonitor.reference", "monitor's exchanges, reference client, readings", "/s", "", nullptr},
        {"ctlmonitor.simline", "monitor, simulator + line: reference time / wire", "x", "<= 1.10", AtMost(1.10)},
        {"ctlmonitor.tool", "monitor, tool: rate / reference rate", "x", ">= 0.95", [](double v) { return v >= 0.95; }},
        {"live.rate", "hvx5170ctl monitor --live --interval 250, readings", "/s", "", nullptr},
        {"live.cpu", "hvx5170ctl monitor --live at 4 readings/s, CPU", "% of a core", "< 5 %", [](double v) { return v < 5; }},
        {"net.direct.read", "Read (0x01, 5) on the pty", "ms", "", nullptr},
        {"net.raw.read", "Read (0x01, 5) through ser2net, tcp://", "ms", "", nullptr},
        {"net.raw.read.ratio", "Read through ser2net tcp:// / pty", "x", "<= 1.25", AtMost(1.25)},
        {"net.rfc2217.read", "Read (0x01, 5) through ser2net, rfc2217://", "ms", "", nullptr},
        {"net.rfc2217.read.ratio", "Read through ser2net rfc2217:// / pty", "x", "<= 1.25", AtMost(1.25)},
        {"net.direct.show", "hvx5170ctl show on the pty", "ms", "", nullptr},
        {"net.raw.show", "hvx5170ctl show through ser2net, tcp://", "ms", "", nullptr},
        {"net.raw.show.ratio", "show through ser2net tcp:// / pty", "x", "<= 1.25", AtMost(1.25)},
        {"net.rfc2217.show", "hvx5170ctl show through ser2net, rfc2217://", "ms", "", nullptr},
        {"net.rfc2217.show.ratio", "show through ser2net rfc2217:// / pty", "x", "<= 1.25", AtMost(1.25)},
        {"net.raw.upload.5130v13.ratio", "Upload 256 KiB 5130 v13, tcp://, time / bound", "x", "<= 1.05", AtMost(1.05)},
        {"net.raw.upload.5130v14.ratio", "Upload 256 KiB 5130 v14, tcp://, time / bound", "x", "<= 1.05", AtMost(1.05)},
        {"net.raw.upload.5170.ratio", "Upload 256 KiB 5170, tcp://, time / bound", "x", "<= 1.05", AtMost(1.05)},
        {"net.raw.upload.5150.ratio", "Upload 256 KiB 5150, tcp://, time / bound", "x", "<= 1.05", AtMost(1.05)},
        {"net.rfc2217.upload.5130v13.ratio", "Upload 256 KiB 5130 v13, rfc2217://, time / bound", "x", "<= 1.05", AtMost(1.05)},
        {"net.rfc2217.upload.5130v14.ratio", "Upload 256 KiB 5130 v14, rfc2217://, time / bound", "x", "<= 1.05", AtMost(1.05)},
        {"net.rfc2217.upload.5170.ratio", "Upload 256 KiB 5170, rfc2217://, time / bound", "x", "<= 1.05", AtMost(1.05)},
        {"net.rfc2217.upload.5150.ratio", "Upload 256 KiB 5150, rfc2217://, time / bound", "x", "<= 1.05", AtMost(1.05)},
        {"fleet.1.pty", "Fleet of 8: module 1 (pty), time / bound", "x", "<= 1.05", AtMost(1.05)},
        {"fleet.2.raw", "Fleet of 8: module 2 (tcp://), time / bound", "x", "<= 1.05", AtMost(1.05)},
        {"fleet.3.pty", "Fleet of 8: module 3 (pty), time / bound", "x", "<= 1.05", AtMost(1.05)},
        {"fleet.4.rfc2217", "Fleet of 8: module 4 (rfc2217://), time / bound", "x", "<= 1.05", AtMost(1.05)},
        {"fleet.5.pty", "Fleet of 8: module 5 (pty), time / bound", "x", "<= 1.05", AtMost(1.05)},
        {"fleet.6.raw", "Fleet of 8: module 6 (tcp://), time / bound", "x", "<= 1.05", AtMost(1.05)},
        {"fleet.7.pty", "Fleet of 8: module 7 (pty), time / bound", "x", "<= 1.05", AtMost(1.05)},
        {"fleet.8.rfc2217", "Fleet of 8: module 8 (rfc2217://), time / bound", "x", "<= 1.05", AtMost(1.05)},
        {"fleet.worst", "Fleet of 8: worst time / bound", "x", "<= 1.05", AtMost(1.05)},
        {"exporter.char.scrape", "Exporter, 8 modules, simulators writing a character at a time: scrape", "ms", "", nullptr},
        {"exporter.char.ratio", "Exporter, same: scrape / slowest wire time", "x", "", nullptr},
        {"exporter.char.cpu.sims", "Exporter, same: simulators' CPU per scrape", "ms", "", nullptr},
        {"exporter.char.cpu.ser2net", "Exporter, same: ser2net CPU per scrape", "ms", "", nullptr},
        {"exporter.char.cpu.exporter", "Exporter, same: exporter CPU per scrape", "ms", "", nullptr},
        {"exporter.char.switches.sims", "Exporter, same: simulators' context switches per scrape", "", "", nullptr},
        {"exporter.char.switches.ser2net", "Exporter, same: ser2net context switches per scrape", "", "", nullptr},
        {"exporter.char.switches.exporter", "Exporter, same: exporter context switches per scrape", "", "", nullptr},
        {"exporter.scrape", "Exporter, scrape of 8 modules (4 via ser2net), UART FIFO of 8", "ms", "", nullptr},
        {"exporter.wire", "Exporter, slowest module's wire time for one reading", "ms", "", nullptr},
        {"exporter.ratio", "Exporter, scrape / slowest wire time", "x", "<= 1.3", AtMost(1.3)},
        {"exporter.cpu.sims", "Exporter, UART FIFO of 8: simulators' CPU per scrape", "ms", "", nullptr},
        {"exporter.cpu.ser2net", "Exporter, UART FIFO of 8: ser2net CPU per scrape", "ms", "", nullptr},
        {"exporter.cpu.exporter", "Exporter, UART FIFO of 8: exporter CPU per scrape", "ms", "", nullptr},
        {"exporter.switches.sims", "Exporter, UART FIFO of 8: simulators' context switches per scrape", "", "", nullptr},
        {"exporter.switches.ser2net", "Exporter, UART FIFO of 8: ser2net context switches per scrape", "", "", nullptr},
        {"exporter.switches.exporter", "Exporter, UART FIFO of 8: exporter context switches per scrape", "", "", nullptr},
        {"exporter.idle.cpu", "Exporter CPU between scrapes", "% of a core", "< 0.1 %",
         [](double v) { return v < 0.1; }},
        {"exporter.rss.1000", "Exporter RSS after 1,000 scrapes", "MiB", "", nullptr},
        {"exporter.rss.10000", "Exporter RSS after 10,000 scrapes", "MiB", "", nullptr},
        {"exporter.rss.growth", "Exporter RSS growth, scrapes 1,000 to 10,000", "KiB", "flat", nullptr},
        {"load.upload.5130v13.ratio", "Other core busy: upload 5130 v13, worst time / bound", "x", "<= 1.03", AtMost(1.03)},
        {"load.upload.5130v13.beyond", "Other core busy: upload 5130 v13, its median exchange beyond wire", "us", "", nullptr},
        {"load.upload.5130v13.stalls", "Other core busy: upload 5130 v13, its share beyond bound in stalls > 1 ms", "", "", nullptr},
        {"load.upload.5130v14.ratio", "Other core busy: upload 5130 v14, worst time / bound", "x", "<= 1.03", AtMost(1.03)},
        {"load.upload.5130v14.beyond", "Other core busy: upload 5130 v14, its median exchange beyond wire", "us", "", nullptr},
        {"load.upload.5130v14.stalls", "Other core busy: upload 5130 v14, its share beyond bound in stalls > 1 ms", "", "", nullptr},
        {"load.upload.5170.ratio", "Other core busy: upload 5170, worst time / bound", "x", "<= 1.03", AtMost(1.03)},
        {"load.upload.5170.beyond", "Other core busy: upload 5170, its median exchange beyond wire", "us", "", nullptr},
        {"load.upload.5170.stalls", "Other core busy: upload 5170, its share beyond bound in stalls > 1 ms", "", "", nullptr},
        {"load.upload.5150.ratio", "Other core busy: upload 5150, worst time / bound", "x", "<= 1.03", AtMost(1.03)},
        {"load.upload.5150.beyond", "Other core busy: upload 5150, its median exchange beyond wire", "us", "", nullptr},
        {"load.upload.5150.stalls", "Other core busy: upload 5150, its share beyond bound in stalls > 1 ms", "", "", nullptr},
        {"load.exchange.ratio", "Other core busy: paced read, worst time / wire", "x", "", nullptr},
        {"start.plain", "An empty program, start and exit", "ms", "", nullptr},
        {"start.qt", "The same with Qt6Core loaded, start and exit", "ms", "", nullptr},
        {"start.qtcost", "Loading Qt6Core at a start (difference)", "ms", "", nullptr},
        {"start.ctl", "hvx5170ctl --help, start and exit", "ms", "", nullptr},
    };
    return rows;
}

// Finds the first line that begins with prefix and returns what follows its colon. rfind with
// position 0 can match at the start of the line alone. For "model name", a tab and ": X", the
// colon is at index 11 and the value starts at 13, past one space. A line without a colon comes
// back whole; a file that cannot be opened, or has no such line, gives "?".
std::string FirstLineWith(const char* path, const char* prefix) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(prefix, 0) == 0) {
            const auto colon = line.find(':');
            return colon == std::string::npos ? line : line.substr(colon + 2);
        }
    }
    return "?";
}

// Takes the first three fields of /proc/loadavg as text, so they appear with the digits the kernel
// wrote and no rounding here. When the file cannot be read, the fields stay empty and the result
// is two spaces.
std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

void PrintMachine() {
    utsname names{};
    uname(&names);
    std::printf("Machine: %s, %u cores, kernel %s %s\n", FirstLineWith("/proc/cpuinfo", "model name").c_str(),
                std::thread::hardware_concurrency(), names.release, names.machine);
    std::printf("Load average at start (1, 5, 15 min): %s\n", LoadAverage().c_str());
}

// Picks the number of decimals by size, so small ratios keep their digits and large times stay
// short: 256.04 becomes 256.0, 12.3456 becomes 12.346 and 0.01234 becomes 0.0123. The choice is
// made on the magnitude before rounding, so -150 is treated as 150 and 99.9999 prints as 100.000.
std::string Format(double value) {
    char text[32];
    const double magnitude = value < 0 ? -value : value;
    std::snprintf(text, sizeof text, magnitude >= 100 ? "%.1f" : magnitude >= 1 ? "%.3f" : "%.4f", value);
    return text;
}

}  // namespace

// Reads the options, runs the chosen measurements the requested number of times, gathers their
// figures by name and prints one row for each entry of Rows(). The exit code tells whether the
// measuring worked and not whether the goals were met: 0 when no measurement threw, 1 when at
// least one did, 2 for a command line it does not accept. A script that wants the verdicts has to
// read the Met column.
int main(int argc, char** argv) {
    int runs = 3;
    int samples = 1000;
    std::set<std::string> only;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option needs a value after it: as the last argument it fails the i + 1 test and ends
        // in the usage text. The ++i steps over the value, so it is not read as an option. atoi
        // gives 0 for text that is no number, so "--runs abc" and "--runs 0" both mean one run.
        if (arg == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--samples" && i + 1 < argc) samples = std::max(10, std::atoi(argv[++i]));
        else if (arg == "--only" && i + 1 < argc) only.insert(argv[++i]);
        else {
            std::fprintf(stderr,
                         "usage: hvx_bench [--runs N] [--samples N] [--only latency|cpu|upload|exchange|show|dialog|monitor|ctlmonitor|live|network|netupload|fleet|exporter|load|start]...\n");
            return 2;
        }
    }
    // Filled by position, so the values must follow the order of the members in BenchPrograms:
    // ctl, dialog, monitorProbe, exporter, reference. The members are strings throughout, and two
    // values swapped would still compile and start the wrong program.
    const BenchPrograms programs{CtlPath(), HVX_BENCH_DIALOG, HVX_BENCH_MONITOR,
                                HVX_BENCH_EXPORTER, HVX_BENCH_REFERENCE};
    // What can be run, in the order it runs. The name is what --only is compared with and what the
    // progress and error lines show. The lambdas hold samples and programs by reference, so both
    // must stay alive until the last run. A new entry also needs its name in the usage text above
    // and rows for its figures, or it runs without appearing in the table.
    const std::vector<std::pair<std::string, std::function<Figures()>>> measurements = {
        {"latency", [&] { return MeasureReplyLatency(samples); }},
        {"cpu", [] { return MeasureWaitingCpu(); }},
        {"upload", [&] { return MeasureUploads(); }},
        {"exchange", [&] { return MeasurePacedExchanges(programs, 200); }},
        {"show", [&] { return MeasureCtlShow(programs); }},
        {"dialog", [&] { return MeasureDialog(programs); }},
        {"monitor", [&] { return MeasureMonitor(programs); }},
        {"ctlmonitor", [&] { return MeasureCtlMonitor(programs, 200); }},
        {"live", [&] { return MeasureLiveMonitorCpu(programs, 10); }},
        {"network", [&] { return MeasureNetworkReadsAndShow(programs, 200); }},
        {"netupload",
         [&] {
             Figures figures = MeasureUploads(BenchRoute::Raw);
             // merge moves over the figures whose names are not there yet; the routes' prefixes,
             // net.raw. and net.rfc2217., keep the two sets apart. If the second route throws, the
             // figures of the first are lost with it, as this function then returns nothing.
             figures.merge(MeasureUploads(BenchRoute::Rfc2217));
             return figures;
         }},
        {"fleet", [&] { return MeasureFleet(programs); }},
        {"exporter", [&] { return MeasureExporter(programs); }},
        {"load", [&] { return MeasureUnderLoad(programs, 2); }},
        {"start", [&] { return MeasureQtStartCost(programs, 200); }},
    };

    // Comes before the first measurement, so that its load average shows what the machine was
    // doing beforehand.
    PrintMachine();
    // Figure name to the values it got, in the order of the runs. A figure missing from a run adds
    // nothing, so a list can be shorter than runs, but it is not empty: an entry comes into being
    // with its first value.
    std::map<std::string, std::vector<double>> values;
    int failures = 0;
    // A run goes through the whole list before the next one starts. The repeats of one measurement
    // therefore lie apart in time, and a short disturbance of the machine is less likely to shift
    // its median.
    for (int run = 1; run <= runs; ++run) {
        for (const auto& [name, measure] : measurements) {
            if (!only.empty() && only.count(name) == 0) continue;
            // Progress and errors go to stderr, so stdout carries just the report and can be
            // redirected to a file.
            std::fprintf(stderr, "run %d/%d: %s\n", run, runs, name.c_str());
            // Caught for each measurement, so that one failing does not keep the rest from
            // running. The loop starts after measure() has returned its complete map, which means
            // that a measurement that throws adds no figures for this run; values from its other
            // runs stay.
            try {
                for (const auto& [key, value] : measure()) values[key].push_back(value);
            } catch (const std::exception& error) {
                std::fprintf(stderr, "  %s: %s\n", name.c_str(), error.what());
                ++failures;
            }
        }
    }
    // Read after the last run, so it includes the load the benchmark itself made. The empty line
    // after it separates the text from the Markdown table.
    std::printf("Load average at end (1, 5, 15 min): %s\n\n", LoadAverage().c_str());

    std::printf("| Figure | Median of %d runs | Each run | Goal | Met |\n|---|---|---|---|---|\n", runs);
    // Goes by the rows and not by the collected values, so the table has the same lines in the
    // same order whatever was run, and two reports can be compared line by line.
    for (const FigureRow& row : Rows()) {
        const auto found = values.find(row.key);
        // No run gave this figure: --only left its measurement out, it threw in every run, or it
        // returned without the figure. The lookup uses find because values[row.key] would create
        // an empty list, which has no median.
        if (found == values.end()) {
            std::printf("| %s | pending | | %s | |\n", row.label, row.goal);
            continue;
        }
        // The goal is judged on this one number. With runs of 1.02, 1.10 and 1.04 the median is
        // 1.04, so a goal of at most 1.05 is met although one run was above it.
        const double median = Median(found->second);
        std::string each;
        // The brackets around the conditional are needed because + binds tighter; without them the
        // text would stay empty. Runs of 1.02, 1.10 and 1.04 come out as "1.020, 1.100, 1.040".
        for (double value : found->second) each += (each.empty() ? "" : ", ") + Format(value);
        // The null test has to come first, since calling an empty std::function throws
        // std::bad_function_call. The test sees the median itself and not the rounded text: 1.0304
        // is printed as 1.030 and still misses a goal of 1.03. The asterisks set a miss in bold.
        const char* met = row.met == nullptr ? "" : row.met(median) ? "yes" : "**no**";
        std::printf("| %s | %s %s | %s | %s | %s |\n", row.label, Format(median).c_str(), row.unit, each.c_str(),
                    row.goal, met);
    }
    return failures == 0 ? 0 : 1;
}
