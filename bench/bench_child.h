// The benchmarks' child processes: the simulator as they run it, and the
// programs they measure, started through the test-support library.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/programs.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/sim_log.h"

using BenchClock = std::chrono::steady_clock;

// The simulator stands for the module and its UART, which take no time from
// the host: it runs under SCHED_FIFO (where allowed) so that other work on
// the machine does not stretch the line it imitates. Its messages are not
// the benchmark's.
inline constexpr int kSimFifoPriority = 20;
class BenchSim : public SimProcess {
public:
    explicit BenchSim(const std::vector<std::string>& args)
        : SimProcess(args, ChildProcess::kDiscarded, {}, kSimFifoPriority) {}
};

// The simulator paced at the module's 256000 baud, with steady figures.
inline const std::vector<std::string> kPacedSim = {"--baud", "256000", "--steady"};
// The same, logging each request and reply to log (a run's line bound is
// counted from that log).
inline std::vector<std::string> PacedSimLogging(const SimLog& log) {
    std::vector<std::string> args = kPacedSim;
    args.insert(args.end(), {"--log", log.Path().string()});
    return args;
}

// A program measured from its start to its end, with its output discarded
// (a pipe nobody reads could stall it) unless stdoutFd names a descriptor.
// Throws when it does not end with exit code 0.
ProcessResult RunMeasured(const std::vector<std::string>& argv, const Environment& environment = {},
                          int stdoutFd = ChildProcess::kDiscarded);

// A running process's user and system time so far, its threads included (s).
double ProcessorSecondsSoFar(pid_t pid);
// How often a running process's threads have left the processor so far,
// waiting or pushed off (voluntary and involuntary context switches).
long ContextSwitchesSoFar(pid_t pid);
// A running process's resident memory now (VmRSS) or at its peak (VmHWM), KiB.
long ResidentKiB(pid_t pid);
long PeakResidentKiB(pid_t pid);
