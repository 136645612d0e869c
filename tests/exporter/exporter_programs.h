// The exporter and Debian's Prometheus as real processes for the tests
// (started through the test-support library), and plain HTTP to reach them.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

// How long a test waits for an event before it fails.
inline constexpr std::chrono::seconds kEventDeadline{30};

struct HttpAnswer {
    int status = 0;          // 0: no answer (the connection closed or failed)
    std::string head;        // status line and headers
    std::string body;
};

// A connection to 127.0.0.1:port from the loopback address `from`
// ("127.0.0.2": another client as the server sees it); -1 when refused.
int ConnectFrom(std::uint16_t port, const char* from);

// Sends request as it is to 127.0.0.1:port and reads the answer to the
// connection's end.
HttpAnswer HttpExchange(std::uint16_t port, const std::string& request);
// GET path with HTTP/1.0.
HttpAnswer HttpGet(std::uint16_t port, const std::string& path);

// hvx5170-exporter --listen 127.0.0.1:0 with the given arguments; ready when
// it has said where it listens.
class ExporterProgram {
public:
    explicit ExporterProgram(const std::vector<std::string>& args);
    ExporterProgram(const ExporterProgram&) = delete;
    ExporterProgram& operator=(const ExporterProgram&) = delete;

    std::uint16_t Port() const { return m_port; }
    // GET /metrics; the body of a 200 answer, else a failed expectation and "".
    std::string Scrape() const;
    // SIGTERM, then its exit status (-1 for a signal).
    int Stop();
    pid_t Pid() const { return m_child.Pid(); }

private:
    ChildProcess m_child;
    std::uint16_t m_port = 0;
};

// The value of the series name{port="port"[,labels]} in a metrics text.
std::optional<double> SeriesValue(const std::string& text, const std::string& name, const std::string& port,
                                  const std::string& labels = "");

// Debian's prometheus on 127.0.0.1 (a free port), its data in dir, scraping
// the exporter at 127.0.0.1:target every interval.
class PrometheusProgram {
public:
    PrometheusProgram(const std::filesystem::path& dir, std::uint16_t target, const std::string& interval);
    PrometheusProgram(const PrometheusProgram&) = delete;
    PrometheusProgram& operator=(const PrometheusProgram&) = delete;

    // GET /api/v1/query?query=expression: the answer's body (JSON).
    std::string Query(const std::string& expression) const;

private:
    std::uint16_t m_port = 0;
    std::unique_ptr<ChildProcess> m_child;   // started once the configuration is written
};

// The program paths the build made, and Debian's.
std::string ExporterProgramPath();
std::string PromtoolPath();

// What `promtool check metrics` says of a metrics text (it reads it from its
// standard input).
ProcessResult PromtoolCheckMetrics(const std::string& text);
