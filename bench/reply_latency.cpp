// Reply latency and CPU while waiting, over a pseudo-terminal whose master a
// peer thread plays, for the serial link's receive and the 1 ms loop.
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include "bench/bench_figures.h"
#include "bench/bench_line.h"
#include "bench/bench_stats.h"
#include "session/hvx_app_core.h"

namespace {

using Clock = std::chrono::steady_clock;

// Receiver status, setting 1 "Lock": a 15-character request, a 17-character reply.
constexpr std::uint32_t kStatusCategory = 0x91;
constexpr std::uint32_t kRequestLength = 15;
constexpr char kReply[] = "\x02" "609101R000001" "\x03";   // checksum filled in below

class Pty {
public:
    Pty() {
        m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0)
            throw std::runtime_error("no pseudo-terminal");
        m_slave = ptsname(m_master);
    }
    ~Pty() { close(m_master); }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;
    int Master() const { return m_master; }
    std::wstring SlaveName() const { return {m_slave.begin(), m_slave.end()}; }

private:
    int m_master = -1;
    std::string m_slave;
};

std::vector<std::uint8_t> StatusReply() {
    std::vector<std::uint8_t> reply(kReply, kReply + sizeof kReply - 1);
    // STX, 7 header characters, 4 sub-index digits, 2 value digits, checksum, ETX.
    reply.insert(reply.end() - 1, 2, '0');
    const std::uint8_t sum = HvxChecksum(reply.data() + 1, 13);
    const char* digits = "0123456789ABCDEF";
    reply[14] = static_cast<std::uint8_t>(digits[sum >> 4]);
    reply[15] = static_cast<std::uint8_t>(digits[sum & 0xF]);
    return reply;
}

// Plays the module: takes each request, waits a random 0.2 to 1.5 ms (so that
// replies meet the 1 ms loop at every phase), notes the time and writes the
// whole reply at once.
class Peer {
public:
    explicit Peer(int master) : m_master(master), m_thread([this] { Run(); }) {}
    ~Peer() {
        m_stop = true;
        m_thread.join();
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;
    Clock::time_point LastReplyWritten() const { return Clock::time_point(Clock::duration(m_written.load())); }

private:
    void Run() {
        prctl(PR_SET_TIMERSLACK, 1UL);   // our pauses exact, not the default 50 µs late
        const std::vector<std::uint8_t> reply = StatusReply();
        std::mt19937 random(12345);
        std::uniform_int_distribution<int> pauseUs(200, 1500);
        std::uint8_t request[64];
        std::size_t have = 0;
        while (!m_stop) {
            pollfd readable{m_master, POLLIN, 0};
            if (poll(&readable, 1, 50) <= 0) continue;
            const ssize_t n = read(m_master, request + have, sizeof request - have);
            if (n <= 0) continue;
            have += static_cast<std::size_t>(n);
            if (have < kRequestLength) continue;
            have = 0;
            std::this_thread::sleep_for(std::chrono::microseconds(pauseUs(random)));
            m_written = Clock::now().time_since_epoch().count();
            if (write(m_master, reply.data(), reply.size()) != static_cast<ssize_t>(reply.size()))
                throw std::runtime_error("peer write failed");
        }
    }

    int m_master;
    std::atomic<bool> m_stop{false};
    std::atomic<Clock::rep> m_written{0};
    std::thread m_thread;
};

void Register(Hvx5170UtilAppCore& core, HvxReceiveFn receive) {
    HvxRegisterTransport(HvxTransport{.transmit = ComPortSend,
                                      .receive = receive,
                                      .delay = ComPortDelay,
                                      .yieldHook = nullptr,
                                      .context = &core});
}

void FillStatusRead(std::uint8_t* value) {
    HvxRequest = HvxRequestRecord{};
    HvxRequest.address = kHvxModuleAddress;
    HvxRequest.category = kStatusCategory;
    HvxRequest.setting = 1;
    HvxRequest.isRead = 1;
    HvxRequest.valueSize = 1;
    HvxRequest.replyData = value;
}

double ThreadCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

}  // namespace

Figures MeasureReplyLatency(int samplesPerMethod) {
    Pty pty;
    Hvx5170UtilAppCore core;
    if (core.OpenComPort(pty.SlaveName()) != 0) throw std::runtime_error("cannot open the pseudo-terminal");
    Peer peer(pty.Master());
    const HvxReceiveFn methods[2] = {ComPortReceive, OneMillisecondLoopReceive};
    std::vector<double> latencyMs[2];
    constexpr int kWarmUp = 20;
    for (int i = 0; i < 2 * (samplesPerMethod + kWarmUp); ++i) {
        const int method = i % 2;   // interleaved: both see the same machine
        Register(core, methods[method]);
        std::uint8_t value = 0;
        FillStatusRead(&value);
        const HvxResult result = HvxTransact(0);
        const auto returned = Clock::now();
        if (result != HVX_OK) throw std::runtime_error(std::string("reply failed: ") + HvxResultName(result));
        if (i >= 2 * kWarmUp)
            latencyMs[method].push_back(std::chrono::duration<double, std::milli>(returned - peer.LastReplyWritten()).count());
    }
    return {
        {"latency.ours.median", Median(latencyMs[0])},
        {"latency.ours.p99", Percentile(latencyMs[0], 0.99)},
        {"latency.loop.median", Median(latencyMs[1])},
        {"latency.loop.p99", Percentile(latencyMs[1], 0.99)},
        {"latency.ratio", Median(latencyMs[1]) / Median(latencyMs[0])},
    };
}

Figures MeasureWaitingCpu() {
    Pty pty;   // nobody answers: the request stays unread on the master
    Hvx5170UtilAppCore core;
    if (core.OpenComPort(pty.SlaveName()) != 0) throw std::runtime_error("cannot open the pseudo-terminal");
    const HvxReceiveFn methods[2] = {ComPortReceive, OneMillisecondLoopReceive};
    double cpuMs[2] = {0, 0};
    for (int method = 0; method < 2; ++method) {
        Register(core, methods[method]);
        std::uint32_t value = 0;
        const double before = ThreadCpuMs();
        const auto started = Clock::now();
        const HvxResult result = HvxGetSetting(0x7F, 1, &value);
        const auto waited = Clock::now() - started;
        cpuMs[method] = ThreadCpuMs() - before;
        if (result != HVX_E_RX_FAILED || waited < std::chrono::milliseconds(5000))
            throw std::runtime_error("the unanswered read did not wait out its 5000 ms");
    }
    return {
        {"cpu.ours", cpuMs[0]},
        {"cpu.loop", cpuMs[1]},
        {"cpu.ratio", cpuMs[0] > 0 ? cpuMs[1] / cpuMs[0] : 0.0},
    };
}
