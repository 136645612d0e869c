#include "tests/exporter/exporter_programs.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/exporter/listening_port.h"
#include "tests/support/terminal_server.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

int PollMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

pid_t Spawn(const std::vector<std::string>& args, int inFd, int outFd, int errFd) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (inFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, inFd, STDIN_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) throw std::runtime_error("cannot start " + args[0]);
    return pid;
}

int ExitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

void EndProcess(pid_t pid, int signalNumber) {
    if (pid <= 0) return;
    kill(pid, signalNumber);
    int status = 0;
    waitpid(pid, &status, 0);
}

// A temporary file for a child's input or output.
struct TempFile {
    TempFile() {
        path = (std::filesystem::temp_directory_path() / "hvx-exporter-test-XXXXXX").string();
        fd = mkstemp(path.data());
        if (fd < 0) throw std::runtime_error("mkstemp failed");
    }
    ~TempFile() {
        close(fd);
        unlink(path.c_str());
    }
    std::string Text() const {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string path;
    int fd = -1;
};

std::string UrlEncode(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

}  // namespace

std::string ExporterProgramPath() { return HVX_EXPORTER_PROGRAM; }
std::string PromtoolPath() { return "/usr/bin/promtool"; }

int ConnectFrom(std::uint16_t port, const char* from) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in source{};
    source.sin_family = AF_INET;
    inet_pton(AF_INET, from, &source.sin_addr);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

HttpAnswer HttpExchange(std::uint16_t port, const std::string& request) {
    HttpAnswer answer;
    const int fd = ConnectFrom(port, "127.0.0.1");
    if (fd < 0) return answer;
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
        close(fd);
        return answer;
    }
    const auto deadline = Clock::now() + kEventDeadline;
    std::string all;
    for (;;) {
        pollfd readable{.fd = fd, .events = POLLIN, .revents = 0};
        if (poll(&readable, 1, PollMs(deadline)) <= 0) break;
        char buffer[16384];
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        all.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    const std::size_t end = all.find("\r\n\r\n");
    if (all.rfind("HTTP/1.", 0) != 0 || end == std::string::npos) return answer;
    answer.head = all.substr(0, end);
    answer.body = all.substr(end + 4);
    answer.status = std::stoi(all.substr(9, 3));
    return answer;
}

HttpAnswer HttpGet(std::uint16_t port, const std::string& path) {
    return HttpExchange(port, "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
}

ExporterProgram::ExporterProgram(const std::vector<std::string>& args) {
    std::vector<std::string> command{ExporterProgramPath(), "--listen", "127.0.0.1:0"};
    command.insert(command.end(), args.begin(), args.end());
    int err[2];
    if (pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const int out = open("/dev/null", O_WRONLY | O_CLOEXEC);
    m_pid = Spawn(command, -1, out, err[1]);
    close(out);
    close(err[1]);
    std::string line;
    const std::optional<std::uint16_t> port = ReadListeningPort(err[0], line);
    close(err[0]);
    if (!port) {
        EndProcess(m_pid, SIGKILL);
        throw std::runtime_error("hvx5170-exporter did not start: " + line);
    }
    m_port = *port;
}

ExporterProgram::~ExporterProgram() { EndProcess(m_pid, SIGKILL); }

std::string ExporterProgram::Scrape() const {
    const HttpAnswer answer = HttpGet(m_port, "/metrics");
    EXPECT_EQ(answer.status, 200) << answer.head;
    return answer.status == 200 ? answer.body : std::string();
}

int ExporterProgram::Stop() {
    kill(m_pid, SIGTERM);
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
    return ExitCode(status);
}

std::optional<double> SeriesValue(const std::string& text, const std::string& name, const std::string& port,
                                  const std::string& labels) {
    const std::string series = name + "{port=\"" + port + "\"" + (labels.empty() ? "" : "," + labels) + "} ";
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(series, 0) == 0) return std::stod(line.substr(series.size()));
    }
    return std::nullopt;
}

PrometheusProgram::PrometheusProgram(const std::filesystem::path& dir, std::uint16_t target,
                                     const std::string& interval)
    : m_port(UnusedLoopbackPort()) {
    const std::filesystem::path config = dir / "prometheus.yml";
    std::ofstream(config) << "global:\n"
                          << "  scrape_interval: " << interval << "\n"
                          << "  scrape_timeout: " << interval << "\n"
                          << "scrape_configs:\n"
                          << "  - job_name: hvx5170\n"
                          << "    static_configs:\n"
                          << "      - targets: ['127.0.0.1:" << target << "']\n";
    const int log = open((dir / "prometheus.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    m_pid = Spawn({"/usr/bin/prometheus", "--config.file=" + config.string(),
                   "--storage.tsdb.path=" + (dir / "data").string(),
                   "--web.listen-address=127.0.0.1:" + std::to_string(m_port)},
                  -1, log, log);
    close(log);
    const auto deadline = Clock::now() + kEventDeadline;
    while (HttpGet(m_port, "/-/ready").status != 200) {
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            throw std::runtime_error("prometheus ended at its start; see " + (dir / "prometheus.log").string());
        }
        if (Clock::now() > deadline) throw std::runtime_error("prometheus did not become ready");
        // Its readiness is only told by asking.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

PrometheusProgram::~PrometheusProgram() { EndProcess(m_pid, SIGKILL); }

std::string PrometheusProgram::Query(const std::string& expression) const {
    return HttpGet(m_port, "/api/v1/query?query=" + UrlEncode(expression)).body;
}

ProgramRun RunProgram(const std::vector<std::string>& args, const std::string& input) {
    TempFile in, out, err;
    if (write(in.fd, input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
        throw std::runtime_error("cannot write the input");
    }
    lseek(in.fd, 0, SEEK_SET);
    const pid_t pid = Spawn(args, in.fd, out.fd, err.fd);
    int status = 0;
    waitpid(pid, &status, 0);
    return {ExitCode(status), out.Text(), err.Text()};
}
