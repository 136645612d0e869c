// hvx5170ctl monitor against the paced simulator: its highest reading rate
// against the wire bound of its reads, and the processor time of the live
// view at 4 readings per second on a pseudo-terminal.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "bench/bench_child.h"
#include "bench/bench_figures.h"
#include "bench/bench_line.h"
#include "bench/reference_run.h"

namespace {


// Milliseconds of the day from a row's "YYYY-MM-DDTHH:MM:SS.mmmZ".
double RowTimeMs(const std::string& row) {
    int hours = 0, minutes = 0, seconds = 0, millis = 0;
    if (std::sscanf(row.c_str(), "%*4d-%*2d-%*2dT%2d:%2d:%2d.%3dZ", &hours, &minutes, &seconds, &millis) != 4) {
        throw std::runtime_error("no time in row: " + row);
    }
    return ((hours * 60.0 + minutes) * 60.0 + seconds) * 1000.0 + millis;
}

}  // namespace

Figures MeasureCtlMonitor(const BenchPrograms& programs, int readings) {
    if (programs.ctl.empty()) return {};
    ScratchDir scratch("bench");
    const SimLog log(scratch / "sim.log");
    BenchSim sim(PacedSimLogging(log));

    // Back to back: rows as fast as the line allows.
    const std::string rows = (scratch / "rows.csv").string();
    const int out = open(rows.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) throw std::runtime_error("cannot write " + rows);
    RunMeasured({programs.ctl, "--port", sim.LinePath(), "monitor", "--csv", "--interval", "0", "--count",
                 std::to_string(readings)},
                {{"XDG_CONFIG_HOME", scratch.Path().string()}}, out);
    close(out);
    std::ifstream in(rows);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    if (lines.size() != static_cast<std::size_t>(readings) + 1) throw std::runtime_error("rows missing");
    // From the first row to the last: readings - 1 whole readings.
    const double spanMs = RowTimeMs(lines.back()) - RowTimeMs(lines[1]);
    const double perReadingMs = spanMs / (readings - 1);
    const double wirePerReadingMs = WireSeconds(log) * 1e3 / readings;
    // The same exchanges from the least client, from the end of its first
    // reading to the end of its last, as the tool's rows are.
    const std::vector<LoggedExchange> exchanges = ExchangesInSimLog(log);
    // The connection check's exchanges come first.
    const std::size_t perReading = exchanges.size() / static_cast<std::size_t>(readings);
    if (perReading == 0) throw std::runtime_error("fewer exchanges than readings");
    const std::size_t firstReadingEnd =
        exchanges.size() - perReading * static_cast<std::size_t>(readings) + perReading - 1;
    const ReferenceRun reference = RunReference(programs.reference, exchanges);
    const double referencePerReadingMs =
        ReferenceSpanMs(reference, firstReadingEnd) * static_cast<double>(perReading);
    return {
        {"ctlmonitor.rate", 1000.0 / perReadingMs},
        {"ctlmonitor.bound", 1000.0 / wirePerReadingMs},
        {"ctlmonitor.ratio", wirePerReadingMs / perReadingMs},
        {"ctlmonitor.reference", 1000.0 / referencePerReadingMs},
        {"ctlmonitor.simline", referencePerReadingMs / wirePerReadingMs},
        {"ctlmonitor.tool", referencePerReadingMs / perReadingMs},
    };
}

Figures MeasureLiveMonitorCpu(const BenchPrograms& programs, int seconds) {
    if (programs.ctl.empty()) return {};
    ScratchDir scratch("bench");
    BenchSim sim(kPacedSim);
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) throw std::runtime_error("no pty");
    const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    // The terminal shows what it is sent: a reader on the master side.
    std::thread screen([master] {
        char chunk[4096];
        while (read(master, chunk, sizeof chunk) > 0) {
        }
    });
    const int readings = seconds * 4;
    ProcessResult end;
    {
        ChildProcess monitor({programs.ctl, "--port", sim.LinePath(), "monitor", "--live", "--interval", "250",
                              "--count", std::to_string(readings)},
                             {{"XDG_CONFIG_HOME", scratch.Path().string()}, {"TERM", "xterm"}}, terminal, terminal);
        close(terminal);
        end = monitor.Finish();
    }
    screen.join();   // the last slave descriptor closed with the program: the read ends
    close(master);
    if (end.exitCode != 0) throw std::runtime_error("hvx5170ctl monitor --live failed");
    return {
        {"live.cpu", 100.0 * end.processorSeconds / end.wallSeconds},
        {"live.rate", readings / end.wallSeconds},
    };
}
