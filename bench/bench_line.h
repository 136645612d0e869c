// The line as the benchmarks see it: character time, the comparison receive
// loop, a transport that counts what crosses the line, and wire time from a
// simulator's log.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "protocol/hvx_handler.h"
#include "tests/support/sim_log.h"

// 256000 baud, 10 bits per character (start, 8 data, stop).
inline constexpr double kCharSeconds = 10.0 / 256000.0;

// The receive of a platform whose read returns after about 1 ms with what has
// arrived, looped until the count is complete or the deadline has passed.
// Same contract as ComPortReceive; the context is a Hvx5170UtilAppCore.
HvxResult OneMillisecondLoopReceive(void* context, std::uint32_t address, std::uint8_t* buffer,
                                    std::uint32_t count, std::uint32_t* received,
                                    std::uint32_t timeoutMs);

// Characters sent and received and pauses asked for through the transport,
// and how long each exchange took beyond its characters' wire time.
struct LineCount {
    std::uint64_t sent = 0;
    std::uint64_t received = 0;
    std::uint64_t pauseMs = 0;
    // One for each exchange (µs): from its first send to its last receive,
    // less its characters at their wire time; the pauses between exchanges
    // are not in it. The last exchange is in it once EndExchange() is called.
    std::vector<double> beyondWireUs;

    // Every character at its wire time plus every pause.
    double BoundSeconds() const {
        return static_cast<double>(sent + received) * kCharSeconds + static_cast<double>(pauseMs) / 1000.0;
    }
    // The exchange under way ends with the last receive it had.
    void EndExchange();
    // Of the time a run took beyond its bound, the share that exchanges more
    // than 1 ms beyond their wire time account for: stalls, where another
    // program held a processor, rather than a cost of every exchange.
    double StallShare(double runSeconds) const;

    // The exchange under way.
    std::chrono::steady_clock::time_point exchangeStart{};
    std::chrono::steady_clock::time_point lastReceive{};
    std::uint64_t exchangeCharacters = 0;
    bool receiving = false;   // a receive came after the exchange's last send
};

// Registers a transport around the one `core` registered at its opening (the
// termios or a network port), counting into `count` (both must outlive the
// registration).
void RegisterCountingTransport(void* core, LineCount* count);

// One exchange as an hvx5170-sim --log file shows it: the request's characters
// and the length of the reply it got (0: none).
struct LoggedExchange {
    std::vector<std::uint8_t> request;
    std::size_t replyLength = 0;
};
std::vector<LoggedExchange> ExchangesInSimLog(const SimLog& log);

// Every character of a simulator's log at its wire time.
inline double WireSeconds(const SimLog& log) { return static_cast<double>(log.Characters()) * kCharSeconds; }
