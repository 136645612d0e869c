// The dialog with its signal monitor open at 4 readings a second, against
// the paced simulator's swept dish: the processor time it takes, measured
// from outside over a stretch of steady polling.
#include <csignal>
#include <optional>
#include <stdexcept>
#include <thread>

#include "bench/bench_child.h"
#include "bench/bench_figures.h"
#include "tests/support/stored_port.h"

namespace {

constexpr int kReadingsPerSecond = 4;
constexpr auto kSettle = std::chrono::seconds(3);
constexpr auto kStretch = std::chrono::seconds(20);

// Monitor readings in the simulator's log: each begins with the lock (0x91, 1).
int ReadingsInSimLog(const SimLog& log)
{
    int readings = 0;
    for (const LoggedFrame& request : log.Requests())
        readings += request.Category() == 0x91 && request.Setting() == 1 && request.Kind() == 'r' ? 1 : 0;
    return readings;
}

}  // namespace

Figures MeasureMonitor(const BenchPrograms& programs)
{
    if (programs.monitorProbe.empty())
        return {};
    ScratchDir scratch("bench");
    const SimLog log(scratch / "sim.log");
    BenchSim sim({"--baud", "256000", "--signal", "sweep", "--log", log.Path().string()});
    StoreComPort(scratch.Path(), sim.LinePath());

    // It says "monitor" on its standard error once the window is open.
    ChildProcess probe({programs.monitorProbe, std::to_string(kReadingsPerSecond)},
                       {{"XDG_CONFIG_HOME", scratch.Path().string()}, {"QT_QPA_PLATFORM", "offscreen"}},
                       ChildProcess::kToOutput);
    bool open = false;
    for (std::optional<std::string> line; !open && (line = probe.ReadLine(std::chrono::seconds(30)));)
        open = *line == "monitor";
    if (!open)
        throw std::runtime_error("the monitor did not open");
    // The figure is the processor time over a stretch of steady polling:
    // both waits are the measurement's span, not waits for an event.
    std::this_thread::sleep_for(kSettle);
    const double cpuBefore = ProcessorSecondsSoFar(probe.Pid());
    const int readingsBefore = ReadingsInSimLog(log);
    std::this_thread::sleep_for(kStretch);
    const double cpu = ProcessorSecondsSoFar(probe.Pid()) - cpuBefore;
    const int readings = ReadingsInSimLog(log) - readingsBefore;
    probe.Stop(SIGTERM);
    const double seconds = std::chrono::duration<double>(kStretch).count();
    return {
        {"monitor.dialog.cpu", 100.0 * cpu / seconds},
        {"monitor.dialog.rate", readings / seconds},
    };
}
