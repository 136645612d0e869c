// The engine's transport functions over the open port.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <thread>

#include "serial/hvx_app_core.h"

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::milliseconds;

int PortOf(void* context) { return static_cast<Hvx5170UtilAppCore*>(context)->m_comHandle; }

// Milliseconds until deadline for poll(), rounded up so that a wait never ends
// before the deadline; 0 once it has passed.
int PollTimeout(Clock::time_point deadline) {
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return 0;
    const auto ms = std::chrono::ceil<Milliseconds>(left).count();
    return static_cast<int>(std::min<decltype(ms)>(ms, INT_MAX));
}

bool LineGone(short revents) { return (revents & (POLLHUP | POLLERR | POLLNVAL)) != 0; }

// A module that missed its deadline may still answer a moment later, after the
// next request has gone out, and its late reply would be taken for that
// request's. After a silent or cut-off reply the line is read empty until it
// has been quiet this long (at most the reply time-out), and for no longer
// than four such periods on a line that keeps talking.
constexpr std::uint32_t kLateReplyQuietMs = 500;
constexpr std::uint8_t kEtx = 0x03;

void DiscardLateReply(int fd, std::uint32_t timeoutMs) {
    const int quietMs = static_cast<int>(std::min(timeoutMs, kLateReplyQuietMs));
    const auto giveUp = Clock::now() + 4 * Milliseconds(quietMs);
    while (quietMs > 0 && Clock::now() < giveUp) {
        pollfd waiting{.fd = fd, .events = POLLIN, .revents = 0};
        if (poll(&waiting, 1, quietMs) <= 0 || LineGone(waiting.revents)) return;
        std::uint8_t late[256];
        if (read(fd, late, sizeof late) <= 0) return;
    }
}

}  // namespace

HvxResult ComPortSend(void* context, std::uint32_t /*address*/, const std::uint8_t* bytes,
                      std::uint32_t length) {
    const int fd = PortOf(context);
    if (fd < 0) return HVX_E_TX_FAILED;
    // A reply that came after its deadline must not be taken for the next one.
    tcflush(fd, TCIFLUSH);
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

HvxResult ComPortReceive(void* context, std::uint32_t /*address*/, std::uint8_t* buffer,
                         std::uint32_t count, std::uint32_t* received, std::uint32_t timeoutMs) {
    const int fd = PortOf(context);
    const auto deadline = Clock::now() + Milliseconds(timeoutMs);
    std::uint32_t got = 0;
    // At least one read, also with a time-out of 0. A line that hangs up (an
    // unplugged adapter) ends the wait with what has arrived.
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

int ComPortDelay(void* /*context*/, std::uint32_t milliseconds) {
    std::this_thread::sleep_for(Milliseconds(milliseconds));
    return 0;
}

int MessagePumpCallback(void* context) {
    static_cast<Hvx5170UtilAppCore*>(context)->PumpPendingEvents();
    return 0;
}
