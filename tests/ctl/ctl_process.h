// Runs hvx5170ctl and hvx5170-sim as real processes for the command-line
// tool's tests: the simulator on its pseudo-terminal, the tool against it.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

struct ProcessResult {
    int exitCode = -1;   // -1 when it ended by a signal
    std::string out;
    std::string err;
};

// A directory of its own for one test, removed with it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

using Environment = std::map<std::string, std::string>;

// A started process with its stdout and stderr on pipes.
class ChildProcess {
public:
    static constexpr int kPipe = -1;
    static constexpr int kClosed = -2;

    // stderrFd: where the child's stderr goes (a terminal, say); stdoutFd:
    // where its stdout goes (/dev/full, say), or kClosed for none at all.
    ChildProcess(const std::vector<std::string>& argv, const Environment& overrides,
                 int stderrFd = kPipe, int stdoutFd = kPipe);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Reads stdout until a whole line has arrived (without its newline);
    // empty at end of output.
    std::string ReadLine();
    void Signal(int signal) const;
    // Closes the reading end of stdout, as "| head" does once it has enough.
    void CloseOutput();
    // Collects the rest of both outputs and waits for the end.
    ProcessResult Finish();

private:
    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
    std::string m_outBuffer;
    std::string m_errBuffer;
};

// hvx5170ctl with the given arguments. Every run has a profile directory of
// its own (XDG_CONFIG_HOME) and short reboot waits.
ProcessResult RunCtl(const std::vector<std::string>& args, const std::filesystem::path& configHome,
                     const Environment& extra = {});
std::vector<std::string> CtlCommand(const std::vector<std::string>& args);
Environment CtlEnvironment(const std::filesystem::path& configHome);

// hvx5170-sim --steady with a symbolic link and a log in dir, plus options.
class Simulator {
public:
    static constexpr const char* kRebootMs = "200";

    Simulator(const std::filesystem::path& dir, const std::vector<std::string>& options = {});
    ~Simulator();

    std::string Link() const { return m_link.string(); }
    std::string Log() const;
    // Request lines of the log.
    std::vector<std::string> Requests() const;

private:
    std::filesystem::path m_link;
    std::filesystem::path m_log;
    ChildProcess m_process;
};

std::vector<std::string> SplitLines(const std::string& text);
std::vector<std::string> Split(const std::string& line, char separator);
