#include "tests/ctl/ctl_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace {

std::string RequiredEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) {
        throw std::runtime_error(std::string(name) + " is not set (run the tests through CTest)");
    }
    return value;
}

// Reads what is there; false at end of file.
bool Drain(int fd, std::string& buffer) {
    char chunk[4096];
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n > 0) {
        buffer.append(chunk, static_cast<std::size_t>(n));
        return true;
    }
    return n < 0 && errno == EINTR;
}

}  // namespace

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "hvx5170ctl-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const Environment& overrides,
                           int stderrFd, int stdoutFd) {
    Environment environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const auto equals = text.find('=');
        if (equals != std::string::npos) {
            environment[text.substr(0, equals)] = text.substr(equals + 1);
        }
    }
    for (const auto& [name, value] : overrides) {
        environment[name] = value;
    }
    std::vector<std::string> envText;
    for (const auto& [name, value] : environment) {
        envText.push_back(name + "=" + value);
    }
    std::vector<char*> envp;
    for (std::string& text : envText) {
        envp.push_back(text.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (std::string& arg : args) {
        argp.push_back(arg.data());
    }
    argp.push_back(nullptr);

    int outPipe[2];
    int errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (stdoutFd == kClosed) {
        posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_adddup2(&actions, stdoutFd >= 0 ? stdoutFd : outPipe[1], STDOUT_FILENO);
    }
    posix_spawn_file_actions_adddup2(&actions, stderrFd >= 0 ? stderrFd : errPipe[1], STDERR_FILENO);
    const int spawned = posix_spawn(&m_pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(outPipe[1]);
    close(errPipe[1]);
    m_out = outPipe[0];
    m_err = errPipe[0];
    if (stderrFd >= 0) {
        close(m_err);
        m_err = -1;
    }
    if (stdoutFd != kPipe) {
        close(m_out);
        m_out = -1;
    }
    if (spawned != 0) {
        throw std::runtime_error("cannot start " + argv[0]);
    }
}

ChildProcess::~ChildProcess() {
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    if (m_out >= 0) {
        close(m_out);
    }
    if (m_err >= 0) {
        close(m_err);
    }
}

std::string ChildProcess::ReadLine() {
    for (;;) {
        const auto newline = m_outBuffer.find('\n');
        if (newline != std::string::npos) {
            std::string line = m_outBuffer.substr(0, newline);
            m_outBuffer.erase(0, newline + 1);
            return line;
        }
        if (!Drain(m_out, m_outBuffer)) {
            return {};
        }
    }
}

void ChildProcess::Signal(int signal) const { kill(m_pid, signal); }

void ChildProcess::CloseOutput() {
    if (m_out >= 0) close(m_out);
    m_out = -1;
}

ProcessResult ChildProcess::Finish() {
    bool outOpen = m_out >= 0;
    bool errOpen = m_err >= 0;
    while (outOpen || errOpen) {
        pollfd fds[2] = {{outOpen ? m_out : -1, POLLIN, 0}, {errOpen ? m_err : -1, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            continue;
        }
        if (outOpen && fds[0].revents != 0) {
            outOpen = Drain(m_out, m_outBuffer);
        }
        if (errOpen && fds[1].revents != 0) {
            errOpen = Drain(m_err, m_errBuffer);
        }
    }
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
    ProcessResult result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = std::move(m_outBuffer);
    result.err = std::move(m_errBuffer);
    return result;
}

std::vector<std::string> CtlCommand(const std::vector<std::string>& args) {
    std::vector<std::string> argv{RequiredEnvironment("HVX5170CTL")};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

Environment CtlEnvironment(const std::filesystem::path& configHome) {
    // HVX5170_PORT of the caller's environment must not pick the port.
    return {{"XDG_CONFIG_HOME", configHome.string()},
            {"HVX5170CTL_TEST_REBOOT_WAIT_MS", "400"},
            {"HVX5170_PORT", ""}};
}

ProcessResult RunCtl(const std::vector<std::string>& args, const std::filesystem::path& configHome,
                     const Environment& extra) {
    Environment environment = CtlEnvironment(configHome);
    for (const auto& [name, value] : extra) {
        environment[name] = value;
    }
    ChildProcess process(CtlCommand(args), environment);
    return process.Finish();
}

namespace {

std::vector<std::string> SimCommand(const std::filesystem::path& link,
                                    const std::filesystem::path& log,
                                    const std::vector<std::string>& options) {
    std::vector<std::string> argv{RequiredEnvironment("HVX5170_SIM"), "--steady",
                                  "--link",                          link.string(),
                                  "--log",                           log.string(),
                                  "--reboot-ms",                     Simulator::kRebootMs};
    argv.insert(argv.end(), options.begin(), options.end());
    return argv;
}

}  // namespace

Simulator::Simulator(const std::filesystem::path& dir, const std::vector<std::string>& options)
    : m_link(dir / "hvx"), m_log(dir / "sim.log"),
      m_process(SimCommand(m_link, m_log, options), {}) {
    // The first line, the pseudo-terminal's path, says the module is ready.
    if (m_process.ReadLine().empty()) {
        throw std::runtime_error("the simulator did not start");
    }
}

Simulator::~Simulator() {
    m_process.Signal(SIGTERM);
    m_process.Finish();
}

std::string Simulator::Log() const {
    std::ifstream in(m_log);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Simulator::Requests() const {
    std::vector<std::string> requests;
    for (const std::string& line : SplitLines(Log())) {
        if (line.find(" > ") != std::string::npos) {
            requests.push_back(line);
        }
    }
    return requests;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> Split(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::string field;
    for (char c : line) {
        if (c == separator) {
            fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    fields.push_back(field);
    return fields;
}
