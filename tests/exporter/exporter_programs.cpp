#include "tests/exporter/exporter_programs.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/exporter/listening_port.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/terminal_server.h"

namespace {

using Clock = std::chrono::steady_clock;

int PollMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

std::vector<std::string> ExporterCommand(const std::vector<std::string>& args) {
    std::vector<std::string> command{ExporterProgramPath(), "--listen", "127.0.0.1:0"};
    command.insert(command.end(), args.begin(), args.end());
    return command;
}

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

// Its standard error comes through the output's pipe: the first line says
// where it listens.
ExporterProgram::ExporterProgram(const std::vector<std::string>& args)
    : m_child(ExporterCommand(args), {}, ChildProcess::kToOutput) {
    const std::optional<std::string> line = m_child.ReadLine(kEventDeadline);
    const std::optional<std::uint16_t> port = line ? ListeningPortIn(*line) : std::nullopt;
    if (!port) throw std::runtime_error("hvx5170-exporter did not start: " + m_child.OutputSoFar());
    m_port = *port;
}

std::string ExporterProgram::Scrape() const {
    const HttpAnswer answer = HttpGet(m_port, "/metrics");
    EXPECT_EQ(answer.status, 200) << answer.head;
    return answer.status == 200 ? answer.body : std::string();
}

int ExporterProgram::Stop() { return m_child.Stop(SIGTERM).exitCode; }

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
    const std::filesystem::path logPath = dir / "prometheus.log";
    const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (log < 0) throw std::runtime_error("cannot write " + logPath.string());
    m_child = std::make_unique<ChildProcess>(
        std::vector<std::string>{"/usr/bin/prometheus", "--config.file=" + config.string(),
                                 "--storage.tsdb.path=" + (dir / "data").string(),
                                 "--web.listen-address=127.0.0.1:" + std::to_string(m_port)},
        Environment{}, log, log);
    close(log);
    const auto deadline = Clock::now() + kEventDeadline;
    while (HttpGet(m_port, "/-/ready").status != 200) {
        if (Clock::now() > deadline) throw std::runtime_error("prometheus did not become ready; see " + logPath.string());
        // Its readiness is only told by asking.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::string PrometheusProgram::Query(const std::string& expression) const {
    return HttpGet(m_port, "/api/v1/query?query=" + UrlEncode(expression)).body;
}

ProcessResult PromtoolCheckMetrics(const std::string& text) {
    ScratchDir dir("exporter-metrics");
    const std::filesystem::path file = dir / "metrics.txt";
    std::ofstream(file) << text;
    return RunToEnd({"/bin/sh", "-c", "exec \"$0\" check metrics < \"$1\"", PromtoolPath(), file.string()});
}
