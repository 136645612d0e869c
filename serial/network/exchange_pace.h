// Whether the exchanges through a network port are far slower than the line
// allows, as when the terminal server holds bytes back: ser2net without
// `nodelay` on its accepter lets TCP wait for an acknowledgement (about 40 ms
// an exchange), without `chardelay: false` it waits for a pause on the line.
// Told once per port, as a hint for people.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

class ExchangePace {
public:
    using Clock = std::chrono::steady_clock;

    // A request of `bytes` went out at `at`.
    void Sent(std::size_t bytes, Clock::time_point at);
    // Its whole reply of `bytes` came at `at` (only whole replies count).
    void Answered(std::size_t bytes, Clock::time_point at);

    // The hint, once: non-empty the first time after enough exchanges were
    // mostly slow, empty before and ever after.
    std::string TakeNotice();

    // How many whole exchanges are looked at, and how many of them must be
    // slow, each by more than kSlowBy beyond the time the bytes need at the
    // module's line speed.
    static constexpr int kLookedAt = 8;
    static constexpr int kSlowNeeded = 6;
    static constexpr std::chrono::milliseconds kSlowBy{20};

private:
    Clock::time_point m_sentAt{};
    std::size_t m_sentBytes = 0;
    bool m_waiting = false;
    int m_exchanges = 0;
    int m_slow = 0;
    Clock::duration m_slowest{};
    bool m_told = false;
};
