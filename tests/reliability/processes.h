// Real processes for the reliability tests: hvx5170-sim on a pseudo-terminal
// reached through a symbolic link, and hvx5170ctl runs against it, either
// as this user or as an unprivileged one.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/firmware_image.h"
#include "tests/support/programs.h"
#include "tests/support/scratch_dir.h"

// hvx5170-sim --steady with its line linked at dir/line, its log in
// dir/sim.log and its standard error in dir/sim.err, plus the given
// options. The simulator runs until destroyed.
class SimProgram {
public:
    static constexpr int kRebootMs = 150;

    // runAs goes in front of the command (see UnprivilegedPrefix).
    SimProgram(const std::filesystem::path& dir, const std::vector<std::string>& options,
               const std::vector<std::string>& runAs = {});

    // The link that follows the line across hang-ups.
    std::string Link() const { return m_sim->Link(); }
    std::wstring PortName() const { return m_sim->PortName(); }
    // The request frames the simulator received, in order, as printable text
    // (STX and ETX shown as '.').
    std::vector<std::string> Requests() const;
    // How many firmware parts of a 5170 upgrade it received (writes of 0x85/3).
    std::size_t UpgradePartsReceived() const { return m_sim->Log().UpgradePartsReceived(); }
    // Waits until a request has reached the simulator.
    bool WaitForRequest() const { return m_sim->Log().WaitForRequest(); }
    // Waits until the line is back after a hang-up: the simulator prints the
    // new line's path once its link leads there. False when it says nothing.
    bool WaitForReplug() { return m_sim->Process().ReadLine().has_value(); }
    // The whole log, for messages.
    std::string Log() const { return m_sim->Log().Text(); }
    // What it wrote to its standard error.
    std::string Errors() const { return FileBytes(m_err); }
    pid_t Pid() const { return m_sim->Pid(); }
    // Ends it with SIGTERM and waits for its end.
    void Stop() { m_sim->Stop(); }

private:
    std::filesystem::path m_err;
    std::unique_ptr<LinkedSim> m_sim;
};

// Runs hvx5170ctl to its end with a profile directory of its own.
ProcessResult RunCtl(const std::vector<std::string>& args, const std::filesystem::path& configHome,
                     const std::vector<std::string>& runAs = {});

// hvx5170ctl running in the background, its output in a pipe.
class CtlProgram {
public:
    // With withErrors its standard error comes through the same pipe.
    CtlProgram(const std::vector<std::string>& args, const std::filesystem::path& configHome,
               const std::vector<std::string>& runAs = {}, bool withErrors = false);

    // Waits for the next line of output; false at its end.
    bool WaitForLine() { return m_child.ReadLine().has_value(); }
    // Waits for a line holding text; false when the output ends first.
    bool WaitForLineWith(const std::string& text);
    // Everything read so far.
    const std::string& Output() const { return m_child.OutputSoFar(); }
    // Closes our end of the pipe, as "| head" does once it has enough.
    void CloseOutput() { m_child.CloseOutput(); }
    void Signal(int signalNumber) const { m_child.Signal(signalNumber); }
    // Waits for the end; the wait status.
    int Wait() { return m_child.Finish().status; }

private:
    ChildProcess m_child;
};

// The command words that run a program as an unprivileged user: none when
// this process is one already, setpriv to nobody when it runs as root;
// nullopt when neither works.
std::optional<std::vector<std::string>> UnprivilegedPrefix();
