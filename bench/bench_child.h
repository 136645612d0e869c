// Child processes of the benchmarks: the simulator and the programs measured.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

using BenchClock = std::chrono::steady_clock;

// Starts program with args and extra environment entries ("NAME=value").
// stdoutFd/stderrFd: descriptors the child writes to (-1: /dev/null).
// fifoPriority > 0 runs it under SCHED_FIFO at that priority, when allowed.
pid_t SpawnProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::vector<std::string>& extraEnvironment, int stdoutFd, int stderrFd,
                   int fifoPriority = 0);

struct ChildEnd {
    int status = -1;            // as waitpid reports it
    long maxRssKiB = 0;         // peak resident memory
    double cpuSeconds = 0.0;    // user + system
    double wallSeconds = 0.0;   // from the start given to the end
};

// Waits for pid to end and takes its resource usage.
ChildEnd WaitChild(pid_t pid, BenchClock::time_point started);

// A running hvx5170-sim; its pseudo-terminal path is read from its first line.
// It stands for the module and its UART, which take no time from the host:
// it runs under SCHED_FIFO (where allowed) so that other work on the machine
// does not stretch the line it imitates.
inline constexpr int kSimFifoPriority = 20;

// The simulator paced at the module's 256000 baud, with steady figures.
inline const std::vector<std::string> kPacedSim = {"--baud", "256000", "--steady"};
// The same, logging each request and reply to logPath (a run's line bound
// is counted from that log).
inline std::vector<std::string> PacedSimLogging(const std::string& logPath) {
    std::vector<std::string> args = kPacedSim;
    args.insert(args.end(), {"--log", logPath});
    return args;
}
class SimProcess {
public:
    SimProcess(const std::string& program, const std::vector<std::string>& args);
    ~SimProcess();   // stops it with SIGTERM
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    const std::string& Path() const { return m_path; }   // empty: it did not start

private:
    pid_t m_pid = -1;
    std::string m_path;
};

// A fresh directory under the build's temporary area, removed with the object.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};
