// hvx5170-exporter watching eight paced simulators, half of them through
// ser2net: a scrape's time against the slowest module's wire time for one
// reading, the exporter's processor time between scrapes, and its resident
// memory over 10,000 scrapes.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_child.h"
#include "bench/bench_fleet.h"
#include "bench/bench_figures.h"
#include "bench/bench_line.h"
#include "bench/bench_stats.h"
#include "tests/exporter/listening_port.h"

namespace {

constexpr int kModules = 8;

// GET /metrics; the body, or an exception when the answer is not 200.
std::string Scrape(std::uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const std::string request = "GET /metrics HTTP/1.0\r\n\r\n";
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
        close(fd);
        throw std::runtime_error("cannot reach the exporter");
    }
    std::string answer;
    char buffer[16384];
    for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    if (answer.rfind("HTTP/1.1 200", 0) != 0) throw std::runtime_error("scrape failed: " + answer.substr(0, 40));
    return answer;
}

// The exporter, started on a free port of 127.0.0.1.
class ExporterProcess {
public:
    ExporterProcess(const std::string& program, const std::vector<std::string>& args) {
        std::vector<std::string> argv{program, "--listen", "127.0.0.1:0"};
        argv.insert(argv.end(), args.begin(), args.end());
        int err[2];
        if (pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        m_child.emplace(argv, Environment{}, err[1], ChildProcess::kDiscarded);
        close(err[1]);
        std::string line;
        const std::optional<std::uint16_t> port = ReadListeningPort(err[0], line);
        close(err[0]);
        if (!port) throw std::runtime_error("hvx5170-exporter did not start: " + line);
        m_port = *port;
    }
    ~ExporterProcess() { m_child->Stop(SIGTERM); }
    ExporterProcess(const ExporterProcess&) = delete;
    ExporterProcess& operator=(const ExporterProcess&) = delete;

    std::uint16_t Port() const { return m_port; }
    pid_t Pid() const { return m_child->Pid(); }

private:
    std::optional<ChildProcess> m_child;
    std::uint16_t m_port = 0;
};

}  // namespace

namespace {

// Scrapes of a rack whose simulators hand their replies over fifoTrigger
// characters at a time: the scrape's time against the slowest module's wire
// time for one reading, and what each program took of the host per scrape.
// Figures go under prefix.
void MeasureScrapes(const BenchPrograms& programs, BenchFleet& fleet, const std::string& prefix, Figures& figures) {
    const std::vector<SimLog>& logs = fleet.logs;
    std::vector<std::string> args{"--min-interval", "0"};
    args.insert(args.end(), fleet.ports.begin(), fleet.ports.end());
    ExporterProcess exporter(programs.exporter, args);
    Scrape(exporter.Port());   // the modules' properties are read at the first reading only

    // Every scrape reads every module; the slowest module's characters
    // of one reading at 256000 baud are its wire time. Enough scrapes for
    // the processor times, which the kernel counts in ticks of 10 ms.
    constexpr int kScrapes = 100;
    std::vector<double> times, ratios;
    const BenchFleet::HostUse rackBefore = fleet.HostUseSoFar();
    const double exporterBefore = ProcessorSecondsSoFar(exporter.Pid());
    const long exporterSwitchesBefore = ContextSwitchesSoFar(exporter.Pid());
    for (int n = 0; n < kScrapes; ++n) {
        std::vector<std::uint64_t> before;
        for (const SimLog& log : logs) before.push_back(log.Characters());
        const auto started = BenchClock::now();
        Scrape(exporter.Port());
        const double seconds = std::chrono::duration<double>(BenchClock::now() - started).count();
        double slowestWire = 0;
        for (int i = 0; i < kModules; ++i) {
            const double wire = static_cast<double>(logs[i].Characters() - before[i]) * kCharSeconds;
            slowestWire = std::max(slowestWire, wire);
        }
        times.push_back(seconds);
        ratios.push_back(seconds / slowestWire);
        if (n == 0) figures[prefix + "wire"] = slowestWire * 1000;
    }
    const BenchFleet::HostUse rackAfter = fleet.HostUseSoFar();
    const double perScrapeMs = 1000.0 / kScrapes;
    figures[prefix + "scrape"] = Median(times) * 1000;
    figures[prefix + "ratio"] = Median(ratios);
    figures[prefix + "cpu.sims"] = (rackAfter.simSeconds - rackBefore.simSeconds) * perScrapeMs;
    figures[prefix + "cpu.ser2net"] = (rackAfter.serverSeconds - rackBefore.serverSeconds) * perScrapeMs;
    figures[prefix + "cpu.exporter"] = (ProcessorSecondsSoFar(exporter.Pid()) - exporterBefore) * perScrapeMs;
    figures[prefix + "switches.sims"] =
        static_cast<double>(rackAfter.simSwitches - rackBefore.simSwitches) / kScrapes;
    figures[prefix + "switches.ser2net"] =
        static_cast<double>(rackAfter.serverSwitches - rackBefore.serverSwitches) / kScrapes;
    figures[prefix + "switches.exporter"] =
        static_cast<double>(ContextSwitchesSoFar(exporter.Pid()) - exporterSwitchesBefore) / kScrapes;
}

}  // namespace

Figures MeasureExporter(const BenchPrograms& programs) {
    if (programs.exporter.empty()) return {};
    Figures figures;
    {
        // The same scrapes with each simulator writing its replies one
        // character per write: what the host pays for imitating the line.
        BenchFleet fleet(kModules, 1);
        MeasureScrapes(programs, fleet, "exporter.char.", figures);
    }
    BenchFleet fleet(kModules, kUartFifoTrigger);
    MeasureScrapes(programs, fleet, "exporter.", figures);
    {
        // Between scrapes the exporter has nothing to do: its processor
        // time over a stretch of idling is the figure.
        std::vector<std::string> args{"--min-interval", "0"};
        args.insert(args.end(), fleet.ports.begin(), fleet.ports.end());
        ExporterProcess exporter(programs.exporter, args);
        Scrape(exporter.Port());
        const double cpuBefore = ProcessorSecondsSoFar(exporter.Pid());
        const auto idleStart = BenchClock::now();
        std::this_thread::sleep_for(std::chrono::seconds(10));
        const double idleSeconds = std::chrono::duration<double>(BenchClock::now() - idleStart).count();
        figures["exporter.idle.cpu"] = (ProcessorSecondsSoFar(exporter.Pid()) - cpuBefore) / idleSeconds * 100;
    }
    {
        // Scrapes one after another, the modules read once a second as by default.
        std::vector<std::string> args = fleet.ports;
        ExporterProcess exporter(programs.exporter, args);
        for (int n = 0; n < 1000; ++n) Scrape(exporter.Port());
        const long early = ResidentKiB(exporter.Pid());
        for (int n = 1000; n < 10000; ++n) Scrape(exporter.Port());
        const long late = ResidentKiB(exporter.Pid());
        figures["exporter.rss.1000"] = early / 1024.0;
        figures["exporter.rss.10000"] = late / 1024.0;
        figures["exporter.rss.growth"] = static_cast<double>(late - early);
    }
    return figures;
}
