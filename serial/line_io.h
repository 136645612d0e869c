// The receive and send rules of the serial link, on any line that poll() can
// wait on: the termios port and, beside it, network lines. Each transport
// calls these, so that all of them share one deadline rule, one hang-up rule
// and one rule for replies that come late.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "protocol/hvx_handler.h"

// How the rules reach one line. read and write never wait; read gives the
// line's data (a network line takes its Telnet out), -1 with EAGAIN when
// there is none yet, 0 when there is none (a socket then has closed, which
// poll() tells with POLLRDHUP). wakeAt, where the line has it, lets poll()
// hold input back until count characters wait (0: any). It stays set after
// a receive, for the next one sets its own; the drains set it back to 0.
struct LineAccess {
    int fd = -1;
    void* context = nullptr;
    ssize_t (*read)(void* context, std::uint8_t* buffer, std::size_t count) = nullptr;
    ssize_t (*write)(void* context, const std::uint8_t* bytes, std::size_t length) = nullptr;
    void (*wakeAt)(void* context, std::size_t count) = nullptr;
};

// Whether the line on fd has gone now, without waiting: a tty hung up (an
// adapter unplugged, the far end of a pseudo-terminal closed) or a socket
// whose peer closed.
bool LineGoneNow(int fd);

// Milliseconds until deadline for poll(), rounded up so that a wait never ends
// before the deadline; 0 once it has passed.
int PollTimeout(std::chrono::steady_clock::time_point deadline);

// A descriptor read and written as it is (the termios port).
LineAccess PlainLine(int fd);

// Writes all length bytes within 10 * length + 1 ms; HVX_E_TX_FAILED when
// the line refuses them, hangs up or the time runs out.
HvxResult SendOnLine(const LineAccess& line, const std::uint8_t* bytes, std::uint32_t length);

// Reads until count bytes have arrived, timeoutMs has passed or the line has
// hung up, with at least one read also for a time-out of 0; waking once for
// the bytes still expected where the line has wakeAt. 0 when all came,
// HVX_E_RX_FAILED when none did, HVX_E_TIME_OUT when some did. A reply that
// did not come whole (and did not end with ETX, as a short error reply does)
// is followed by DiscardLateReply.
HvxResult ReceiveFromLine(const LineAccess& line, std::uint8_t* buffer, std::uint32_t count,
                          std::uint32_t* received, std::uint32_t timeoutMs);

// A module that missed its deadline may still answer a moment later, after
// the next request has gone out, and its late reply would be taken for that
// request's. So the line is read empty until it has been quiet for the reply
// time-out (at most kLateReplyQuietLimitMs): a reply up to that late is
// caught. However the line keeps talking, the drain ends after one reply
// time-out (at most four quiet periods), so a failed exchange costs at most
// twice its reply time-out.
void DiscardLateReply(const LineAccess& line, std::uint32_t timeoutMs);
inline constexpr std::uint32_t kLateReplyQuietLimitMs = 500;
constexpr std::uint32_t LateReplyQuietMs(std::uint32_t timeoutMs) {
    return timeoutMs < kLateReplyQuietLimitMs ? timeoutMs : kLateReplyQuietLimitMs;
}
// The longest DiscardLateReply may read, for a reply time-out of timeoutMs.
constexpr std::uint32_t LateReplyBudgetMs(std::uint32_t timeoutMs) {
    return timeoutMs < 4 * LateReplyQuietMs(timeoutMs) ? timeoutMs : 4 * LateReplyQuietMs(timeoutMs);
}

// Reads away what is waiting now, without waiting for more (where a network
// line has no tcflush), for at most budgetMs: a line that keeps sending is
// left talking once the budget is spent. False when the line has hung up.
bool DiscardWaitingInput(const LineAccess& line, std::uint32_t budgetMs);
