// The dialog with its signal monitor open at 4 readings a second, against
// the paced simulator's swept dish: the processor time it takes, measured
// from outside over a stretch of steady polling.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "bench/bench_child.h"
#include "bench/bench_figures.h"

namespace {

constexpr int kReadingsPerSecond = 4;
constexpr auto kSettle = std::chrono::seconds(3);
constexpr auto kStretch = std::chrono::seconds(20);

// User + system time of a running process and its threads, in seconds.
double CpuSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the command name, which is in parentheses and may hold blanks.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14 || i == 15)
            ticks += std::stol(field);
    }
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Monitor readings in the simulator's log: each begins with the lock (0x91, 1).
int ReadingsInSimLog(const std::string& path)
{
    std::ifstream log(path);
    static const std::regex lockRequest(R"(#\d+ >.*\|.\w\w9101r)");
    std::string line;
    int readings = 0;
    while (std::getline(log, line))
        readings += std::regex_search(line, lockRequest) ? 1 : 0;
    return readings;
}

bool WaitForLine(int fd, const std::string& wanted, std::chrono::seconds limit)
{
    const auto giveUp = BenchClock::now() + limit;
    std::string line;
    while (BenchClock::now() < giveUp) {
        pollfd readable{fd, POLLIN, 0};
        if (poll(&readable, 1, 100) <= 0)
            continue;
        char c = 0;
        if (read(fd, &c, 1) != 1)
            return false;
        if (c != '\n') {
            line += c;
        } else if (line == wanted) {
            return true;
        } else {
            line.clear();
        }
    }
    return false;
}

}  // namespace

Figures MeasureMonitor(const BenchPrograms& programs)
{
    if (programs.monitorProbe.empty())
        return {};
    ScratchDir scratch;
    const std::string log = scratch.Path() + "/sim.log";
    SimProcess sim(programs.sim, {"--baud", "256000", "--signal", "sweep", "--log", log});
    if (sim.Path().empty())
        throw std::runtime_error("hvx5170-sim did not start");
    std::filesystem::create_directories(scratch.Path() + "/Quarnex");
    std::ofstream(scratch.Path() + "/Quarnex/hvx5170util.conf") << "[Hvx5170Util]\nComPort=" << sim.Path() << "\n";

    int trace[2];
    if (pipe2(trace, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t pid = SpawnProgram(programs.monitorProbe, {std::to_string(kReadingsPerSecond)},
                                   {"XDG_CONFIG_HOME=" + scratch.Path(), "QT_QPA_PLATFORM=offscreen"}, -1,
                                   trace[1]);
    close(trace[1]);
    const bool open = WaitForLine(trace[0], "monitor", std::chrono::seconds(30));
    double cpu = 0;
    int readings = 0;
    if (open) {
        std::this_thread::sleep_for(kSettle);
        const double cpuBefore = CpuSeconds(pid);
        const int readingsBefore = ReadingsInSimLog(log);
        std::this_thread::sleep_for(kStretch);
        cpu = CpuSeconds(pid) - cpuBefore;
        readings = ReadingsInSimLog(log) - readingsBefore;
    }
    kill(pid, SIGTERM);
    WaitChild(pid, BenchClock::now());
    close(trace[0]);
    if (!open)
        throw std::runtime_error("the monitor did not open");
    const double seconds = std::chrono::duration<double>(kStretch).count();
    return {
        {"monitor.dialog.cpu", 100.0 * cpu / seconds},
        {"monitor.dialog.rate", readings / seconds},
    };
}
