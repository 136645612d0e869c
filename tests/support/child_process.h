// A program started as a child process, with its output on pipes: the one
// way the tests and the benchmarks start hvx5170-sim, hvx5170ctl and the
// helpers around them. Failures to start throw std::runtime_error saying
// why, so that a test that cannot start its subject fails.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Variables set for the child on top of the caller's environment.
using Environment = std::map<std::string, std::string>;

struct ProcessResult {
    int status = -1;     // as waitpid reports it
    int exitCode = -1;   // -1 when it ended by a signal
    std::string out;
    std::string err;
    double wallSeconds = 0;        // from the start to the end
    double processorSeconds = 0;   // its user and system time
    long maxResidentKiB = 0;       // its peak resident memory
};

class ChildProcess {
public:
    static constexpr int kPipe = -1;       // a pipe of ours (ReadLine, Finish)
    static constexpr int kClosed = -2;     // no standard output at all
    static constexpr int kToOutput = -3;   // standard error into the standard output's pipe
    static constexpr int kDiscarded = -4;  // to /dev/null: nothing to read, and no pipe that can fill

    // argv[0] is the program's path. stderrFd and stdoutFd are descriptors
    // (a terminal, /dev/full) or the constants above. Standard input is /dev/null.
    // fifoPriority > 0 runs it under SCHED_FIFO at that priority where the
    // caller may, else under the ordinary policy.
    explicit ChildProcess(const std::vector<std::string>& argv, const Environment& environment = {},
                          int stderrFd = kPipe, int stdoutFd = kPipe, int fifoPriority = 0);
    ~ChildProcess();   // kills a child that is still running
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return m_pid; }

    // The next whole line of standard output, without its newline; nullopt at
    // the end of the output or when none has come by the deadline.
    std::optional<std::string> ReadLine(std::chrono::milliseconds deadline = std::chrono::minutes(1));
    // Everything the standard output brought so far, lines returned or not.
    const std::string& OutputSoFar() const { return m_outSeen; }
    // Closes our end of the standard output, as "| head" does once it has enough.
    void CloseOutput();

    void Signal(int signalNumber) const;
    // Collects the rest of both outputs and waits for the end.
    ProcessResult Finish();
    // Sends signalNumber, then as Finish.
    ProcessResult Stop(int signalNumber);

private:
    pid_t m_pid = -1;
    std::chrono::steady_clock::time_point m_started = std::chrono::steady_clock::now();
    int m_out = -1;
    int m_err = -1;
    std::string m_outBuffer;   // not yet returned by ReadLine
    std::string m_outSeen;
    std::string m_errBuffer;
};

// Runs argv to its end.
ProcessResult RunToEnd(const std::vector<std::string>& argv, const Environment& environment = {});
