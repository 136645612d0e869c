/*
 * Times each request against its whole reply, takes off the time the bytes themselves need on the
 * line, and judges the port once from the first kLookedAt exchanges.
 */
#include "serial/network/exchange_pace.h"

#include <algorithm>

#include "serial/local/line_speed.h"

void ExchangePace::Sent(std::size_t bytes, Clock::time_point at) {
    m_sentAt = at;
    m_sentBytes = bytes;
    m_waiting = true;
}

void ExchangePace::Answered(std::size_t bytes, Clock::time_point at) {
    // A second reply to one request is ignored, and a request sent before the last was answered
    // replaces it uncounted.
    if (!m_waiting || m_exchanges >= kLookedAt) return;
    m_waiting = false;
    // Ten bits a character at the module's speed, both ways.
    const auto onTheLine = std::chrono::microseconds((m_sentBytes + bytes) * 10 * 1000000 / kModuleLineSpeed);
    const auto beyond = (at - m_sentAt) - onTheLine;
    ++m_exchanges;
    if (beyond > kSlowBy) {
        ++m_slow;
        m_slowest = std::max(m_slowest, beyond);
    }
}

std::string ExchangePace::TakeNotice() {
    // With only five slow exchanges out of eight the counts are final, so no hint ever comes.
    if (m_told || m_exchanges < kLookedAt || m_slow < kSlowNeeded) return {};
    m_told = true;
    return "exchanges through the terminal server take " +
           std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(m_slowest).count()) +
           " ms more than the line needs: if it is ser2net, its accepter probably lacks \"nodelay\" "
           "(tcp(nodelay),PORT) or the connection \"chardelay: false\"";
}
