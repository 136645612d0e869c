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

// A tty hangs up with POLLHUP; a socket whose peer has closed shows POLLRDHUP.
constexpr short kGone = POLLHUP | POLLERR | POLLNVAL | POLLRDHUP;
bool LineGone(short revents) { return (revents & kGone) != 0; }

ssize_t ReadPlain(void* fd, std::uint8_t* buffer, std::size_t count) {
    return ::read(static_cast<int>(reinterpret_cast<std::intptr_t>(fd)), buffer, count);
}

ssize_t WritePlain(void* fd, const std::uint8_t* bytes, std::size_t length) {
    return ::write(static_cast<int>(reinterpret_cast<std::intptr_t>(fd)), bytes, length);
}

}  // namespace

bool LineGoneNow(int fd) {
    pollfd line{.fd = fd, .events = POLLRDHUP, .revents = 0};
    return poll(&line, 1, 0) > 0 && LineGone(line.revents);
}

int PollTimeout(Clock::time_point deadline) {
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return 0;
    const auto ms = std::chrono::ceil<Milliseconds>(left).count();
    return static_cast<int>(std::min<decltype(ms)>(ms, INT_MAX));
}

LineAccess PlainLine(int fd) {
    return LineAccess{.fd = fd,
                      .context = reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)),
                      .read = ReadPlain,
                      .write = WritePlain};
}

HvxResult SendOnLine(const LineAccess& line, const std::uint8_t* bytes, std::uint32_t length) {
    if (line.fd < 0) return HVX_E_TX_FAILED;
    const auto deadline = Clock::now() + Milliseconds(10ull * length + 1);
    std::uint32_t sent = 0;
    while (sent < length) {
        const ssize_t n = line.write(line.context, bytes + sent, length - sent);
        if (n > 0) {
            sent += static_cast<std::uint32_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) return HVX_E_TX_FAILED;
        const int timeout = PollTimeout(deadline);
        if (timeout == 0) return HVX_E_TX_FAILED;
        pollfd waiting{.fd = line.fd, .events = POLLOUT, .revents = 0};
        if (poll(&waiting, 1, timeout) > 0 && LineGone(waiting.revents)) return HVX_E_TX_FAILED;
    }
    return HVX_OK;
}

HvxResult ReceiveFromLine(const LineAccess& line, std::uint8_t* buffer, std::uint32_t count,
                          std::uint32_t* received, std::uint32_t timeoutMs) {
    const auto deadline = Clock::now() + Milliseconds(timeoutMs);
    std::uint32_t got = 0;
    // At least one read, also with a time-out of 0. A line that hangs up (an
    // unplugged adapter, a server that closed) ends the wait with what has arrived.
    bool lineGone = line.fd < 0;
    while (!lineGone) {
        const ssize_t n = line.read(line.context, buffer + got, count - got);
        if (n > 0) got += static_cast<std::uint32_t>(n);
        else if (n < 0 && errno != EAGAIN && errno != EINTR) break;
        if (got == count) break;
        const int timeout = PollTimeout(deadline);
        if (timeout == 0) break;
        if (line.wakeAt != nullptr) line.wakeAt(line.context, count - got);
        pollfd waiting{.fd = line.fd, .events = POLLIN | POLLRDHUP, .revents = 0};
        if (poll(&waiting, 1, timeout) > 0) lineGone = LineGone(waiting.revents);
    }
    // What reached us before the hang-up may still be waiting.
    for (int reads = 0; lineGone && got < count && reads < 64; ++reads) {
        const ssize_t n = line.read(line.context, buffer + got, count - got);
        if (n > 0) got += static_cast<std::uint32_t>(n);
        else if (n == 0 || errno != EAGAIN) break;
    }
    // A reply that ended with its ETX (a short error reply) is complete.
    if (!lineGone && line.fd >= 0 && got < count && (got == 0 || buffer[got - 1] != kEtx)) {
        DiscardLateReply(line, timeoutMs);
    }
    if (received != nullptr) *received = got;
    if (got == count) return HVX_OK;
    return got == 0 ? HVX_E_RX_FAILED : HVX_E_TIME_OUT;
}

void DiscardLateReply(const LineAccess& line, std::uint32_t timeoutMs) {
    const int quietMs = static_cast<int>(LateReplyQuietMs(timeoutMs));
    const auto giveUp = Clock::now() + Milliseconds(LateReplyBudgetMs(timeoutMs));
    if (line.wakeAt != nullptr) line.wakeAt(line.context, 0);   // every late character counts
    while (quietMs > 0) {
        const int left = PollTimeout(giveUp);
        if (left == 0) return;
        pollfd waiting{.fd = line.fd, .events = POLLIN | POLLRDHUP, .revents = 0};
        if (poll(&waiting, 1, std::min(quietMs, left)) <= 0 || LineGone(waiting.revents)) return;
        std::uint8_t late[256];
        const ssize_t n = line.read(line.context, late, sizeof late);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return;
    }
}

bool DiscardWaitingInput(const LineAccess& line, std::uint32_t budgetMs) {
    if (line.fd < 0) return false;
    if (line.wakeAt != nullptr) line.wakeAt(line.context, 0);
    const auto giveUp = Clock::now() + Milliseconds(budgetMs);
    while (Clock::now() < giveUp) {
        pollfd waiting{.fd = line.fd, .events = POLLIN | POLLRDHUP, .revents = 0};
        if (poll(&waiting, 1, 0) <= 0) return true;
        if (LineGone(waiting.revents)) return false;
        std::uint8_t stale[4096];
        const ssize_t n = line.read(line.context, stale, sizeof stale);
        if (n == 0) return false;
        if (n < 0) return errno == EAGAIN || errno == EINTR;
    }
    return true;
}
