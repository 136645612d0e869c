#include "tests/reliability/processes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace {

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& environment,
            int outFd, int errFd) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) throw std::runtime_error("cannot start " + args[0]);
    return pid;
}

std::vector<std::string> CurrentEnvironment() {
    std::vector<std::string> out;
    for (char** entry = environ; *entry != nullptr; ++entry) out.emplace_back(*entry);
    return out;
}

}  // namespace

std::string SimProgramPath() { return HVX_SIM_PROGRAM; }
std::string CtlProgramPath() { return HVX_CTL_PROGRAM; }

ScratchDir::ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "hvx-reliability-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

SimProgram::SimProgram(const std::filesystem::path& dir, const std::vector<std::string>& options,
                       const std::vector<std::string>& runAs)
    : m_link(dir / "line"), m_log(dir / "sim.log") {
    std::vector<std::string> args = runAs;
    args.insert(args.end(), {SimProgramPath(), "--steady", "--reboot-ms", kRebootMs, "--link",
                             m_link.string(), "--log", m_log.string()});
    args.insert(args.end(), options.begin(), options.end());
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const int err = open((dir / "sim.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    m_pid = Spawn(args, CurrentEnvironment(), out[1], err >= 0 ? err : STDERR_FILENO);
    if (err >= 0) close(err);
    close(out[1]);
    m_out = out[0];
    m_err = dir / "sim.err";
    // The first line tells the line is there (the link is made before it).
    char c = 0;
    ssize_t n = 0;
    while ((n = read(m_out, &c, 1)) == 1 && c != '\n') {
    }
    if (n != 1) throw std::runtime_error("hvx5170-sim did not start");
}

SimProgram::~SimProgram() {
    Stop();
    if (m_out >= 0) close(m_out);
}

std::wstring SimProgram::PortName() const {
    const std::string link = Link();
    return std::wstring(link.begin(), link.end());
}

std::string SimProgram::Errors() const {
    std::ifstream in(m_err);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void SimProgram::Stop() {
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
}

std::string SimProgram::Log() const {
    std::ifstream in(m_log);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> SimProgram::Requests() const {
    std::vector<std::string> frames;
    std::istringstream lines(Log());
    for (std::string line; std::getline(lines, line);) {
        // "  time #N > 02 36 ...  |.600105r62.|"
        const auto arrow = line.find(" > ");
        const auto open = line.find('|');
        const auto close = line.rfind('|');
        if (arrow == std::string::npos || open == std::string::npos || close <= open) continue;
        if (line.find("dropped") != std::string::npos) continue;
        frames.push_back(line.substr(open + 1, close - open - 1));
    }
    return frames;
}

std::size_t SimProgram::UpgradePartsReceived() const {
    const auto requests = Requests();
    return static_cast<std::size_t>(std::count_if(requests.begin(), requests.end(), [](const std::string& frame) {
        return frame.rfind(".608503w", 0) == 0;
    }));
}

void WriteImage(const std::filesystem::path& path, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (std::size_t i = 0; i < size; ++i) out.put(static_cast<char>(i * 7 + i / 251));
}

std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

namespace {

std::vector<std::string> CtlCommand(const std::vector<std::string>& args,
                                    const std::vector<std::string>& runAs) {
    std::vector<std::string> argv = runAs;
    argv.push_back(CtlProgramPath());
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

std::vector<std::string> CtlEnvironment(const std::filesystem::path& configHome) {
    std::vector<std::string> environment;
    for (const std::string& entry : CurrentEnvironment()) {
        if (entry.rfind("XDG_CONFIG_HOME=", 0) != 0) environment.push_back(entry);
    }
    environment.push_back("XDG_CONFIG_HOME=" + configHome.string());
    environment.push_back("HVX5170CTL_TEST_REBOOT_WAIT_MS=400");
    return environment;
}

}  // namespace

CtlProgram::CtlProgram(const std::vector<std::string>& args, const std::filesystem::path& configHome,
                       const std::vector<std::string>& runAs, bool withErrors) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    m_pid = Spawn(CtlCommand(args, runAs), CtlEnvironment(configHome), out[1],
                  withErrors ? out[1] : STDERR_FILENO);
    close(out[1]);
    m_out = out[0];
}

CtlProgram::~CtlProgram() {
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    CloseOutput();
}

bool CtlProgram::WaitForLine() {
    char c = 0;
    ssize_t n = 0;
    while (m_out >= 0 && (n = read(m_out, &c, 1)) == 1) {
        m_output += c;
        if (c == '\n') return true;
    }
    return false;
}

bool CtlProgram::WaitForLineWith(const std::string& text) {
    for (;;) {
        const std::size_t lineStart = m_output.size();
        if (!WaitForLine()) return false;
        if (m_output.find(text, lineStart) != std::string::npos) return true;
    }
}

void CtlProgram::CloseOutput() {
    if (m_out >= 0) close(m_out);
    m_out = -1;
}

void CtlProgram::Signal(int signalNumber) const { kill(m_pid, signalNumber); }

int CtlProgram::Wait() {
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
    return status;
}

std::optional<std::vector<std::string>> UnprivilegedPrefix() {
    if (geteuid() != 0) return std::vector<std::string>{};
    const std::vector<std::string> prefix{"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                          "--clear-groups", "--"};
    if (access(prefix[0].c_str(), X_OK) != 0) return std::nullopt;
    std::vector<std::string> probe = prefix;
    probe.push_back("/bin/true");
    int status = -1;
    const pid_t pid = Spawn(probe, CurrentEnvironment(), STDOUT_FILENO, STDERR_FILENO);
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return prefix;
}

namespace {

CtlResult RunToEnd(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
    int out[2];
    int err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = Spawn(argv, environment, out[1], err[1]);
    close(out[1]);
    close(err[1]);
    CtlResult result;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0) {
        if (poll(fds, 2, -1) < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char chunk[4096];
            const ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
            if (n > 0) {
                sinks[i]->append(chunk, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    result.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    result.processorSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace

CtlResult RunCtl(const std::vector<std::string>& args, const std::filesystem::path& configHome,
                 const std::vector<std::string>& runAs) {
    return RunToEnd(CtlCommand(args, runAs), CtlEnvironment(configHome));
}

CtlResult RunSim(const std::vector<std::string>& args) {
    std::vector<std::string> argv{SimProgramPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunToEnd(argv, CurrentEnvironment());
}
