#include "tests/ctl/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

extern char** environ;

void Screen::Feed(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r') {
            m_column = 0;
        } else if (c == '\n') {
            ++m_row;
            m_column = 0;   // the pty turns \n into \r\n
            if (m_row == m_rows.size()) m_rows.emplace_back();
        } else if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
            std::size_t end = i + 2;
            while (end < bytes.size() && !((bytes[end] >= 'A' && bytes[end] <= 'Z') ||
                                           (bytes[end] >= 'a' && bytes[end] <= 'z'))) {
                ++end;
            }
            if (end == bytes.size()) return;
            const std::string parameter = bytes.substr(i + 2, end - i - 2);
            const char command = bytes[end];
            if (command == 'A') {
                const std::size_t up = parameter.empty() ? 1 : std::stoul(parameter);
                m_row = up > m_row ? 0 : m_row - up;
            } else if (command == 'K') {
                m_rows[m_row].resize(std::min(m_rows[m_row].size(), m_column));
            } else if (command == 'J') {
                m_rows[m_row].resize(std::min(m_rows[m_row].size(), m_column));
                m_rows.resize(m_row + 1);
            }
            i = end;
        } else {
            std::string& row = m_rows[m_row];
            if (row.size() <= m_column) row.resize(m_column + 1, ' ');
            row[m_column++] = c;
        }
    }
}

std::string Screen::RowStartingWith(const std::string& start) const {
    for (const std::string& row : m_rows) {
        if (row.rfind(start, 0) == 0) return row;
    }
    return {};
}

TerminalProcess::TerminalProcess(const std::vector<std::string>& argv, const Environment& overrides,
                                 TerminalOptions options) {
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) {
        throw std::runtime_error("no pseudo-terminal");
    }
    if (options.columns != 0) {
        const winsize size{options.rows, options.columns, 0, 0};
        if (ioctl(m_master, TIOCSWINSZ, &size) != 0) throw std::runtime_error("cannot size the terminal");
    }
    const std::string slave = ptsname(m_master);
    Environment environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        if (const auto equals = text.find('='); equals != std::string::npos) {
            environment[text.substr(0, equals)] = text.substr(equals + 1);
        }
    }
    environment["TERM"] = "xterm";
    for (const auto& [name, value] : overrides) environment[name] = value;
    std::vector<std::string> envText;
    for (const auto& [name, value] : environment) envText.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& text : envText) envp.push_back(text.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (std::string& arg : args) argp.push_back(arg.data());
    argp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A session leader that opens a terminal without O_NOCTTY takes it as its
    // controlling terminal.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, slave.c_str(),
                                     options.controlling ? O_RDWR : O_RDWR | O_NOCTTY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (options.controlling) posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    const int spawned = posix_spawn(&m_pid, argp[0], &actions, &attributes, argp.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + argv[0]);
}

TerminalProcess::~TerminalProcess() {
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    if (m_master >= 0) close(m_master);
}

void TerminalProcess::Signal(int signal) const {
    if (m_pid > 0) kill(m_pid, signal);
}

void TerminalProcess::Type(const std::string& keys) const {
    if (write(m_master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
        throw std::runtime_error("cannot type on the terminal");
    }
}

bool TerminalProcess::ReadSome(int timeoutMs) {
    pollfd output{m_master, POLLIN, 0};
    if (poll(&output, 1, timeoutMs) <= 0) return false;
    char chunk[4096];
    const ssize_t n = read(m_master, chunk, sizeof chunk);
    if (n <= 0) return false;   // EIO: every slave descriptor is closed
    m_output.append(chunk, static_cast<std::size_t>(n));
    return true;
}

bool TerminalProcess::WaitFor(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (m_output.find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        int status = 0;
        if (!ReadSome(200) && m_pid > 0 && waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            m_exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (m_pid < 0) {
            while (ReadSome(0)) {
            }
            return m_output.find(text) != std::string::npos;
        }
    }
    return true;
}

void TerminalProcess::HangUp() {
    while (ReadSome(0)) {
    }
    if (m_master >= 0) close(m_master);
    m_master = -1;
}

int TerminalProcess::WaitForEnd() {
    if (m_pid < 0) return m_exit;
    // A pidfd becomes readable when the child ends.
    const int ended = static_cast<int>(syscall(SYS_pidfd_open, m_pid, 0));
    if (ended < 0) throw std::runtime_error("pidfd_open failed");
    pollfd end{ended, POLLIN, 0};
    const int ready = poll(&end, 1, 20000);
    close(ended);
    int status = 0;
    if (ready <= 0 || waitpid(m_pid, &status, WNOHANG) != m_pid) return kStillRunning;
    m_pid = -1;
    m_exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return m_exit;
}

int TerminalProcess::Finish() {
    while (ReadSome(20000)) {
    }
    int status = 0;
    if (m_pid < 0) return m_exit;
    if (waitpid(m_pid, &status, WNOHANG) != m_pid) {   // still running after 20 s of silence
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &status, 0);
    }
    m_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
