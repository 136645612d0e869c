// Real processes for the reliability tests: hvx5170-sim on a pseudo-terminal
// reached through a symbolic link, and hvx5170ctl runs against it.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// A directory of its own for one test, removed with it.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// hvx5170-sim --steady with its line linked at dir/line and its log in
// dir/sim.log, plus the given options. The simulator runs until destroyed.
class SimProgram {
public:
    static constexpr const char* kRebootMs = "150";

    // runAs goes in front of the command (see UnprivilegedPrefix).
    SimProgram(const std::filesystem::path& dir, const std::vector<std::string>& options,
               const std::vector<std::string>& runAs = {});
    ~SimProgram();
    SimProgram(const SimProgram&) = delete;
    SimProgram& operator=(const SimProgram&) = delete;

    // The link that follows the line across hang-ups.
    std::string Link() const { return m_link.string(); }
    std::wstring PortName() const;
    // The request frames the simulator received, in order, as printable text
    // (STX and ETX shown as '.').
    std::vector<std::string> Requests() const;
    // How many firmware parts of a 5170 upgrade it received (writes of 0x85/3).
    std::size_t UpgradePartsReceived() const;
    // The log's reply lines that carry a note (faults, silence), for messages.
    std::string Log() const;
    // What it wrote to its standard error (dir/sim.err).
    std::string Errors() const;
    pid_t Pid() const { return m_pid; }
    // Ends it with SIGTERM and waits for its end.
    void Stop();

private:
    std::filesystem::path m_link;
    std::filesystem::path m_log;
    std::filesystem::path m_err;
    pid_t m_pid = -1;
    int m_out = -1;
};

// A firmware image of size bytes, in a pattern that shifts as it goes, so
// that a part sent twice or out of place shows.
void WriteImage(const std::filesystem::path& path, std::size_t size);
// A file's bytes; empty when it cannot be read.
std::string FileBytes(const std::filesystem::path& path);

struct CtlResult {
    int exitCode = -1;   // -1 when it ended by a signal
    std::string out;
    std::string err;
    double wallSeconds = 0;
    double processorSeconds = 0;   // user and system time of the run
};

// Runs hvx5170ctl to its end with a profile directory of its own.
CtlResult RunCtl(const std::vector<std::string>& args, const std::filesystem::path& configHome,
                 const std::vector<std::string>& runAs = {});

// Runs hvx5170-sim with exactly args to its end (for starts it refuses).
CtlResult RunSim(const std::vector<std::string>& args);

// hvx5170ctl running in the background, its output in a pipe.
class CtlProgram {
public:
    // With withErrors its standard error comes through the same pipe.
    CtlProgram(const std::vector<std::string>& args, const std::filesystem::path& configHome,
               const std::vector<std::string>& runAs = {}, bool withErrors = false);
    ~CtlProgram();
    CtlProgram(const CtlProgram&) = delete;
    CtlProgram& operator=(const CtlProgram&) = delete;

    // Waits for the next line of output; false at its end.
    bool WaitForLine();
    // Waits for a line holding text; false when the output ends first.
    bool WaitForLineWith(const std::string& text);
    // Everything read so far.
    const std::string& Output() const { return m_output; }
    // Closes our end of the pipe, as "| head" does once it has enough.
    void CloseOutput();
    void Signal(int signalNumber) const;
    // Waits for the end; the wait status.
    int Wait();

private:
    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_output;
};

// The command words that run a program as an unprivileged user: none when
// this process is one already, setpriv to nobody when it runs as root;
// nullopt when neither works.
std::optional<std::vector<std::string>> UnprivilegedPrefix();

// The programs the build made.
std::string SimProgramPath();
std::string CtlProgramPath();
