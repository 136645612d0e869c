#include "serial/line_io.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::milliseconds;

constexpr std::uint8_t kEtx = 0x03;

// Milliseconds until deadline for poll(), rounded up so that a wait never ends
// before the deadline; 0 once it has passed.
int PollTimeout(Clock::time_point deadline) {
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return 0;
    const auto ms = std::chrono::ceil<Milliseconds>(left).count();
    return static_cast<int>(std::min<decltype(ms)>(ms, INT_MAX));
}

bool LineGone(short revents) { return (revents & (POLLHUP | POLLERR | POLLNVAL)) != 0; }

}  // namespace

HvxResult SendOnLine(int fd, const std::uint8_t* bytes, std::uint32_t length) {
    if (fd < 0) return HVX_E_TX_FAILED;
    const auto deadline = Clock::now() + Milliseconds(10ull * length + 1);
    std::uint32_t sent = 0;
    while (sent < length) {
        const ssize_t n = write(fd, bytes + sent, length - sent);
        if (n > 0) {
            sent += static_cast<std::uint32_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) return HVX_E_TX_FAILED;
        const int timeout = PollTimeout(deadline);
        if (timeout == 0) return HVX_E_TX_FAILED;
        pollfd waiting{.fd = fd, .events = POLLOUT, .revents = 0};
        if (poll(&waiting, 1, timeout) > 0 && LineGone(waiting.revents)) return HVX_E_TX_FAILED;
    }
    return HVX_OK;
}

HvxResult ReceiveFromLine(int fd, std::uint8_t* buffer, std::uint32_t count,
                          std::uint32_t* received, std::uint32_t timeoutMs) {
    const auto deadline = Clock::now() + Milliseconds(timeoutMs);
    std::uint32_t got = 0;
    // A line that hangs up (an unplugged adapter) ends the wait with what has arrived.
    bool lineGone = fd < 0;
    while (!lineGone) {
        const ssize_t n = read(fd, buffer + got, count - got);
        if (n > 0) got += static_cast<std::uint32_t>(n);
        else if (n < 0 && errno != EAGAIN && errno != EINTR) break;
        if (got == count) break;
        const int timeout = PollTimeout(deadline);
        if (timeout == 0) break;
        pollfd waiting{.fd = fd, .events = POLLIN, .revents = 0};
        if (poll(&waiting, 1, timeout) > 0) lineGone = LineGone(waiting.revents);
    }
    if (lineGone && fd >= 0) {
        // What reached us before the hang-up may still be waiting.
        const ssize_t n = read(fd, buffer + got, count - got);
        if (n > 0) got += static_cast<std::uint32_t>(n);
    }
    // A reply that ended with its ETX (a short error reply) is complete.
    if (!lineGone && fd >= 0 && got < count && (got == 0 || buffer[got - 1] != kEtx)) {
        DiscardLateReply(fd, timeoutMs);
    }
    if (received != nullptr) *received = got;
    if (got == count) return HVX_OK;
    return got == 0 ? HVX_E_RX_FAILED : HVX_E_TIME_OUT;
}

void DiscardLateReply(int fd, std::uint32_t timeoutMs) {
    const int quietMs = static_cast<int>(LateReplyQuietMs(timeoutMs));
    const auto giveUp = Clock::now() + Milliseconds(LateReplyBudgetMs(timeoutMs));
    while (quietMs > 0) {
        const int left = PollTimeout(giveUp);
        if (left == 0) return;
        pollfd waiting{.fd = fd, .events = POLLIN, .revents = 0};
        if (poll(&waiting, 1, std::min(quietMs, left)) <= 0 || LineGone(waiting.revents)) return;
        std::uint8_t late[256];
        if (read(fd, late, sizeof late) <= 0) return;
    }
}
