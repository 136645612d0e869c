#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace {

std::vector<std::string> MergedEnvironment(const Environment& overrides) {
    Environment merged;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const auto equals = text.find('=');
        if (equals != std::string::npos) merged[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& [name, value] : overrides) merged[name] = value;
    std::vector<std::string> out;
    for (const auto& [name, value] : merged) out.push_back(name + "=" + value);
    return out;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Reads what is there into buffer; false at the end of the output.
bool Drain(int fd, std::string& buffer) {
    char chunk[4096];
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n > 0) {
        buffer.append(chunk, static_cast<std::size_t>(n));
        return true;
    }
    return n < 0 && errno == EINTR;
}

void CloseIfOpen(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const Environment& environment,
                           int stderrFd, int stdoutFd, int fifoPriority) {
    if (argv.empty() || argv[0].empty()) throw std::runtime_error("no program to start");
    std::vector<std::string> args = argv;
    std::vector<std::string> envText = MergedEnvironment(environment);
    std::vector<char*> argp = Pointers(args);
    std::vector<char*> envp = Pointers(envText);

    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    const bool outPipe = stdoutFd == kPipe || stderrFd == kToOutput;
    if ((outPipe && pipe2(out, O_CLOEXEC) != 0) || (stderrFd == kPipe && pipe2(err, O_CLOEXEC) != 0)) {
        const int error = errno;
        for (int fd : {out[0], out[1]}) {
            if (fd >= 0) close(fd);
        }
        throw std::runtime_error(std::string("pipe: ") + std::strerror(error));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (stdoutFd == kClosed) {
        posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
    } else if (stdoutFd == kDiscarded) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    } else {
        posix_spawn_file_actions_adddup2(&actions, stdoutFd >= 0 ? stdoutFd : out[1], STDOUT_FILENO);
    }
    if (stderrFd == kDiscarded) {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    } else {
        const int errTarget = stderrFd == kPipe ? err[1] : stderrFd == kToOutput ? out[1] : stderrFd;
        posix_spawn_file_actions_adddup2(&actions, errTarget, STDERR_FILENO);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (fifoPriority > 0) {
        const sched_param priority{.sched_priority = fifoPriority};
        posix_spawnattr_setschedpolicy(&attributes, SCHED_FIFO);
        posix_spawnattr_setschedparam(&attributes, &priority);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSCHEDULER);
    }
    int failed = posix_spawn(&m_pid, argp[0], &actions, &attributes, argp.data(), envp.data());
    if (failed == EPERM && fifoPriority > 0) {
        // Not allowed real-time scheduling: the ordinary policy.
        posix_spawnattr_setflags(&attributes, 0);
        failed = posix_spawn(&m_pid, argp[0], &actions, &attributes, argp.data(), envp.data());
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    CloseIfOpen(out[1]);
    CloseIfOpen(err[1]);
    m_out = out[0];
    m_err = err[0];
    if (stdoutFd != kPipe) CloseIfOpen(m_out);   // its standard output goes elsewhere
    if (failed != 0) {
        m_pid = -1;
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(failed));
    }
}

ChildProcess::~ChildProcess() {
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    CloseIfOpen(m_out);
    CloseIfOpen(m_err);
}

std::optional<std::string> ChildProcess::ReadLine(std::chrono::milliseconds deadline) {
    const auto giveUp = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        const auto newline = m_outBuffer.find('\n');
        if (newline != std::string::npos) {
            std::string line = m_outBuffer.substr(0, newline);
            m_outBuffer.erase(0, newline + 1);
            return line;
        }
        if (m_out < 0) return std::nullopt;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            giveUp - std::chrono::steady_clock::now());
        pollfd readable{m_out, POLLIN, 0};
        const int ready = poll(&readable, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return std::nullopt;
        const std::size_t before = m_outBuffer.size();
        if (!Drain(m_out, m_outBuffer)) return std::nullopt;
        m_outSeen.append(m_outBuffer, before, std::string::npos);
    }
}

void ChildProcess::CloseOutput() { CloseIfOpen(m_out); }

void ChildProcess::Signal(int signalNumber) const {
    if (m_pid > 0) kill(m_pid, signalNumber);
}

ProcessResult ChildProcess::Finish() {
    bool outOpen = m_out >= 0;
    bool errOpen = m_err >= 0;
    std::string rest;
    while (outOpen || errOpen) {
        pollfd fds[2] = {{outOpen ? m_out : -1, POLLIN, 0}, {errOpen ? m_err : -1, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) continue;
        if (outOpen && fds[0].revents != 0) outOpen = Drain(m_out, rest);
        if (errOpen && fds[1].revents != 0) errOpen = Drain(m_err, m_errBuffer);
    }
    m_outSeen += rest;
    ProcessResult result;
    if (m_pid > 0) {
        rusage usage{};
        while (wait4(m_pid, &result.status, 0, &usage) < 0 && errno == EINTR) {
        }
        m_pid = -1;
        const auto seconds = [](const timeval& t) {
            return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
        };
        result.processorSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
        result.maxResidentKiB = usage.ru_maxrss;
        result.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_started).count();
    }
    result.exitCode = WIFEXITED(result.status) ? WEXITSTATUS(result.status) : -1;
    result.out = m_outBuffer + rest;
    result.err = std::move(m_errBuffer);
    m_outBuffer.clear();
    CloseIfOpen(m_out);
    CloseIfOpen(m_err);
    return result;
}

ProcessResult ChildProcess::Stop(int signalNumber) {
    Signal(signalNumber);
    return Finish();
}

ProcessResult RunToEnd(const std::vector<std::string>& argv, const Environment& environment) {
    ChildProcess child(argv, environment);
    return child.Finish();
}
