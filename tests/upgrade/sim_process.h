// Runs hvx5170-sim as a child process on a pseudo-terminal of its own and
// stops it again. The simulator prints the path of its line first.
#pragma once

#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

class SimProcess {
public:
    // Starts the simulator the build made (HVX_SIM_PROGRAM) with args.
    explicit SimProcess(const std::vector<std::string>& args)
    {
        const char* program = HVX_SIM_PROGRAM;
        int out[2];
        if (::pipe(out) != 0) {
            throw std::runtime_error("pipe failed");
        }
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            std::vector<char*> argv{const_cast<char*>(program)};
            for (const std::string& arg : args) {
                argv.push_back(const_cast<char*>(arg.c_str()));
            }
            argv.push_back(nullptr);
            ::execv(program, argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        m_output = ::fdopen(out[0], "r");
        char line[512];
        if (m_pid < 0 || m_output == nullptr || std::fgets(line, sizeof line, m_output) == nullptr) {
            Stop();
            throw std::runtime_error("hvx5170-sim gave no line path");
        }
        m_linePath = line;
        while (!m_linePath.empty() && (m_linePath.back() == '\n' || m_linePath.back() == '\r')) {
            m_linePath.pop_back();
        }
    }
    ~SimProcess() { Stop(); }
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    const std::string& LinePath() const { return m_linePath; }

    // Ends the simulator and waits for it, so that files it writes are complete.
    void Stop()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
        if (m_output != nullptr) {
            std::fclose(m_output);
            m_output = nullptr;
        }
    }

private:
    pid_t m_pid = -1;
    std::FILE* m_output = nullptr;
    std::string m_linePath;
};
