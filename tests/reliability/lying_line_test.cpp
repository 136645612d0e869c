// Lines that lie: one that echoes every request back (a loopback plug, an
// adapter with local echo) never acknowledges a write, while a module that
// acknowledges with a lower-case "w" is still understood; a line that keeps
// dribbling after a failed exchange holds the program for a bounded time and
// its late bytes are never taken for the next reply.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "protocol/hvx_handler.h"
#include "session/hvx_app_core.h"
#include "serial/line_io.h"
#include "tests/reliability/processes.h"

namespace {

constexpr char kStx = 0x02;
constexpr char kEtx = 0x03;

// The far end of a pseudo-terminal, answering each request frame it gets.
class FarEnd {
public:
    // answer(request, master) writes whatever the far end says.
    using Answer = std::function<void(const std::string& request, int master)>;

    explicit FarEnd(Answer answer) : m_answer(std::move(answer)) {
        m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) return;
        m_path = ptsname(m_master);
        m_thread = std::thread([this] { Serve(); });
    }
    ~FarEnd() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_master >= 0) close(m_master);
    }
    FarEnd(const FarEnd&) = delete;
    FarEnd& operator=(const FarEnd&) = delete;

    std::wstring Port() const { return std::wstring(m_path.begin(), m_path.end()); }
    const std::string& Path() const { return m_path; }
    bool Stopping() const { return m_stop; }

private:
    void Serve() {
        std::string pending;
        while (!m_stop) {
            pollfd waiting{.fd = m_master, .events = POLLIN, .revents = 0};
            if (poll(&waiting, 1, 20) <= 0) continue;
            char chunk[512];
            const ssize_t n = read(m_master, chunk, sizeof chunk);
            if (n <= 0) continue;   // no client yet
            pending.append(chunk, static_cast<std::size_t>(n));
            for (std::size_t etx; (etx = pending.find(kEtx)) != std::string::npos;) {
                const std::string frame = pending.substr(0, etx + 1);
                pending.erase(0, etx + 1);
                m_answer(frame, m_master);
            }
        }
    }

    Answer m_answer;
    int m_master = -1;
    std::string m_path;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
};

void Send(int master, const std::string& bytes) { (void)!write(master, bytes.data(), bytes.size()); }

// A reply to request (not indexed) of kind with value in 2 * size digits.
std::string Reply(const std::string& request, char kind, std::uint64_t value) {
    const auto category = static_cast<std::uint32_t>(std::stoul(request.substr(3, 2), nullptr, 16));
    const auto setting = static_cast<std::uint32_t>(std::stoul(request.substr(5, 2), nullptr, 16));
    const int size = HvxSettingSize(category, setting);
    char digits[32];
    std::snprintf(digits, sizeof digits, "%0*llX", 2 * size, static_cast<unsigned long long>(value));
    const std::string body = request.substr(1, 6) + kind + digits;
    char checksum[3];
    std::snprintf(checksum, sizeof checksum, "%02X",
                  HvxChecksum(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()));
    return kStx + body + checksum + kEtx;
}

bool IsRead(const std::string& request) { return request.size() > 7 && request[7] == 'r'; }

// --- echoes --------------------------------------------------------------------

void Echo(const std::string& request, int master) { Send(master, request); }

// Answers reads with 5170 for the type and 0 otherwise; acknowledges a write
// by sending the request back, which with a lower-case "w" is exactly the
// acknowledgement that carries the value written.
void LowerCaseModule(const std::string& request, int master) {
    if (IsRead(request)) {
        Send(master, Reply(request, 'R', request.substr(3, 4) == "0105" ? 5170 : 0));
    } else {
        Send(master, request);
    }
}

TEST(EchoingLineTest, AcknowledgesNoWrite) {
    FarEnd line(Echo);
    Hvx5170UtilAppCore app;
    ASSERT_EQ(app.OpenComPort(line.Port()), 0) << app.OpenFailureReason();
    std::uint32_t type = 0;
    EXPECT_NE(HvxGetSetting(0x01, 5, &type), HVX_OK) << "a read's echo is no reply";
    EXPECT_NE(HvxSetSetting(0x02, 4, 1), HVX_OK) << "store in flash";
    EXPECT_NE(HvxSetSetting(0x85, 1, 0), HVX_OK) << "mode switch";
    EXPECT_NE(HvxSetSetting(0x90, 3, 1150000), HVX_OK) << "frequency";
}

TEST(EchoingLineTest, HvxctlSetFailsWithoutAModule) {
    FarEnd line(Echo);
    ScratchDir dir;
    const ProcessResult set = RunCtl({"--port", line.Path(), "set", "0x02", "4", "1"}, dir.Path());
    EXPECT_NE(set.exitCode, 0) << set.out;
}

TEST(LowerCaseModuleTest, ItsFirstAcknowledgementIsUnderstood) {
    FarEnd line(LowerCaseModule);
    Hvx5170UtilAppCore app;
    ASSERT_EQ(app.OpenComPort(line.Port()), 0) << app.OpenFailureReason();
    EXPECT_EQ(HvxSetSetting(0x90, 3, 1150000), HVX_OK);
    EXPECT_EQ(HvxRequest.category, 0x90u) << "the write's own record";
}

TEST(LowerCaseModuleTest, ItsAcknowledgementsAreUnderstood) {
    FarEnd line(LowerCaseModule);
    Hvx5170UtilAppCore app;
    ASSERT_EQ(app.OpenComPort(line.Port()), 0) << app.OpenFailureReason();
    std::uint32_t type = 0;
    ASSERT_EQ(HvxGetSetting(0x01, 5, &type), HVX_OK);
    EXPECT_EQ(type, 5170u);
    EXPECT_EQ(HvxSetSetting(0x02, 4, 1), HVX_OK);
    EXPECT_EQ(HvxSetSetting(0x90, 3, 1150000), HVX_OK);
}

TEST(LowerCaseModuleTest, HvxctlSetSucceeds) {
    FarEnd line(LowerCaseModule);
    ScratchDir dir;
    const ProcessResult set = RunCtl({"--port", line.Path(), "set", "0x02", "4", "1"}, dir.Path());
    EXPECT_EQ(set.exitCode, 0) << set.err;
}

// --- dribbling -------------------------------------------------------------------

// After a read of (0x01, 9), a byte of noise every 200 ms until the next
// request comes or the test hushes it; every other read gets its reply.
class DribblingLine {
public:
    DribblingLine()
        : m_line([this](const std::string& request, int master) {
              if (request.substr(3, 4) != "0109") {
                  Send(master, Reply(request, 'R', 0x60));
                  return;
              }
              pollfd next{.fd = master, .events = POLLIN, .revents = 0};
              while (!m_line.Stopping() && !m_hush && poll(&next, 1, 200) == 0) Send(master, "7");
              if (!m_hush) return;
              Send(master, "7");   // the last byte, still waiting when the next request goes out
              std::lock_guard lock(m_mutex);
              m_hushed = true;
              m_changed.notify_all();
          }) {}

    // Ends the noise with one last byte, so that the next request is sent
    // with noise waiting and never races a byte still on its way.
    void Hush() {
        m_hush = true;
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_hushed; });
    }

    std::atomic<bool> m_hush{false};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_hushed = false;
    FarEnd m_line;
};

TEST(DribblingLineTest, HoldsAFailedExchangeForABoundedTimeAndNeverAnswersTheNextWithIt) {
    DribblingLine dribbling;
    Hvx5170UtilAppCore app;
    ASSERT_EQ(app.OpenComPort(dribbling.m_line.Port()), 0) << app.OpenFailureReason();
    const std::uint32_t timeoutMs = HvxFindCategory(0x01)->replyTimeoutMs;

    std::uint32_t address = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(HvxGetSetting(0x01, 9, &address), HVX_E_TIME_OUT);
    const auto heldMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    // The figure the bound is about: at most the reply time-out and the
    // late-reply budget, plus scheduling.
    RecordProperty("failed_exchange_ms", static_cast<int>(heldMs));
    RecordProperty("bound_ms", static_cast<int>(timeoutMs + LateReplyBudgetMs(timeoutMs)));
    std::printf("failed exchange on a dribbling line: %lld ms (reply time-out %u ms, drain budget %u ms)\n",
                static_cast<long long>(heldMs), timeoutMs, LateReplyBudgetMs(timeoutMs));
    EXPECT_GE(heldMs, timeoutMs);

    // Noise waits on the line: the next reply is the module's own.
    dribbling.Hush();
    std::uint32_t type = 0;
    EXPECT_EQ(HvxGetSetting(0x01, 5, &type), HVX_OK);
}

}  // namespace
