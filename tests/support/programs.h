// The programs this build made, and hvx5170-sim started the way every test
// meets it: on a pseudo-terminal of its own, ready once it has printed that
// terminal's path. A simulator that cannot start throws, saying why.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/sim_log.h"

std::string SimulatorPath();   // hvx5170-sim
std::string CtlPath();         // hvx5170ctl

class SimProcess {
public:
    // Starts hvx5170-sim with args, after the command words of prefix (such
    // as setpriv's), its standard error to stderrFd (a ChildProcess constant
    // allowed), under SCHED_FIFO at fifoPriority when that is > 0 and allowed.
    explicit SimProcess(const std::vector<std::string>& args, int stderrFd = STDERR_FILENO,
                        const std::vector<std::string>& prefix = {}, int fifoPriority = 0);
    ~SimProcess();   // as Stop()
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // The path it printed first: its pseudo-terminal, or the link it was given.
    const std::string& LinePath() const { return m_linePath; }
    pid_t Pid() const { return m_child.Pid(); }
    // The next line it prints; nullopt at its end or when none comes by the deadline.
    std::optional<std::string> ReadLine(std::chrono::milliseconds deadline = std::chrono::seconds(10)) {
        return m_child.ReadLine(deadline);
    }
    // Sends the signal and waits for the end, so that the files it writes
    // are complete. The exit code, -1 when it ended by a signal; a later call
    // returns the first one's.
    int Stop(int signalNumber = SIGTERM);
    // Waits for it to end by itself.
    int Wait();

private:
    ChildProcess m_child;
    std::string m_linePath;
    std::optional<int> m_exitCode;
};

// hvx5170-sim --steady with its line reached through dir/line (a link that
// follows the line across hang-ups) and each frame logged to dir/sim.log,
// plus options. Reboots take rebootMs.
class LinkedSim {
public:
    LinkedSim(const std::filesystem::path& dir, const std::vector<std::string>& options = {},
              int rebootMs = 150, int stderrFd = STDERR_FILENO, const std::vector<std::string>& prefix = {});

    std::string Link() const { return m_link.string(); }
    std::wstring PortName() const {
        const std::string link = Link();
        return {link.begin(), link.end()};
    }
    const SimLog& Log() const { return m_log; }
    SimProcess& Process() { return m_process; }
    pid_t Pid() const { return m_process.Pid(); }
    int Stop(int signalNumber = SIGTERM) { return m_process.Stop(signalNumber); }

private:
    std::filesystem::path m_link;
    SimLog m_log;
    SimProcess m_process;
};

// hvx5170-sim with exactly args, run to its end (for starts it refuses).
ProcessResult RunSimulator(const std::vector<std::string>& args);
