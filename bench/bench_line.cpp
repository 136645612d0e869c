/*
 * Wraps the registered transport so that characters, pauses and the lateness of exchanges are
 * counted while a benchmark runs, and turns a simulator's log into request and reply pairs. Sends,
 * receives and pauses pass through to g_counted and leave their figures in g_count. Both are
 * file-wide and unlocked, so one line is counted at a time.
 */
#include "bench/bench_line.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "session/hvx_app_core.h"

namespace {

LineCount* g_count = nullptr;
void* g_core = nullptr;
HvxTransport g_counted;   // the transport the counting one goes through

HvxResult CountingSend(void* context, std::uint32_t address, const std::uint8_t* bytes,
                       std::uint32_t length) {
    // A send after a receive opens a new exchange, so the last one is closed first; several sends
    // in a row stay in one.
    if (g_count->receiving) g_count->EndExchange();
    if (g_count->exchangeCharacters == 0) g_count->exchangeStart = std::chrono::steady_clock::now();
    const HvxResult result = g_counted.transmit(context, address, bytes, length);
    if (result == HVX_OK) {
        g_count->sent += length;
        g_count->exchangeCharacters += length;
    }
    return result;
}

HvxResult CountingReceive(void* context, std::uint32_t address, std::uint8_t* buffer,
                          std::uint32_t count, std::uint32_t* received, std::uint32_t timeoutMs) {
    // A local count, because the caller may pass null for received.
    std::uint32_t got = 0;
    const HvxResult result = g_counted.receive(context, address, buffer, count, &got, timeoutMs);
    g_count->lastReceive = std::chrono::steady_clock::now();
    g_count->received += got;
    g_count->exchangeCharacters += got;
    g_count->receiving = true;
    if (received != nullptr) *received = got;
    return result;
}

int CountingDelay(void* context, std::uint32_t milliseconds) {
    g_count->pauseMs += milliseconds;
    return g_counted.delay(context, milliseconds);
}

}  // namespace

HvxResult OneMillisecondLoopReceive(void* context, std::uint32_t /*address*/, std::uint8_t* buffer,
                                    std::uint32_t count, std::uint32_t* received,
                                    std::uint32_t timeoutMs) {
    const int fd = static_cast<Hvx5170UtilAppCore*>(context)->m_line->Descriptor();
    const auto start = std::chrono::steady_clock::now();
    std::uint32_t got = 0;
    for (;;) {
        // The read: about 1 ms, then whatever has arrived.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const ssize_t n = read(fd, buffer + got, count - got);
        if (n > 0) got += static_cast<std::uint32_t>(n);
        if (got == count) break;
        // Checked after the read, so even a timeout of 0 reads once; read errors count as nothing
        // arrived.
        if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(timeoutMs)) break;
    }
    if (received != nullptr) *received = got;
    if (got == count) return HVX_OK;
    return got == 0 ? HVX_E_RX_FAILED : HVX_E_TIME_OUT;
}

void LineCount::EndExchange() {
    if (receiving && exchangeCharacters > 0) {
        const double us = std::chrono::duration<double, std::micro>(lastReceive - exchangeStart).count();
        // 32 characters take 1250 µs at 39.0625 µs each, so an exchange of 1300 µs adds 50.
        beyondWireUs.push_back(us - static_cast<double>(exchangeCharacters) * kCharSeconds * 1e6);
    }
    exchangeCharacters = 0;
    receiving = false;
}

double LineCount::StallShare(double runSeconds) const {
    double stalls = 0;
    for (const double us : beyondWireUs) {
        if (us > 1000.0) stalls += us;
    }
    // Exchanges 200, 1500 and 3000 µs late in a run 10 ms beyond its bound give 4500 / 10000 =
    // 0.45.
    const double beyondUs = (runSeconds - BoundSeconds()) * 1e6;
    return beyondUs > 0 ? stalls / beyondUs : 0.0;
}

void RegisterCountingTransport(void* core, LineCount* count) {
    g_core = core;
    g_count = count;
    // Must come before the registration below, or the counting functions would forward to
    // themselves.
    g_counted = HvxRegisteredTransport();
    HvxRegisterTransport(HvxTransport{.transmit = CountingSend,
                                      .receive = CountingReceive,
                                      .delay = CountingDelay,
                                      .yieldHook = nullptr,
                                      .context = core});
}

std::vector<LoggedExchange> ExchangesInSimLog(const SimLog& log) {
    std::vector<LoggedExchange> exchanges;
    for (const LoggedFrame& frame : log.Frames()) {
        if (frame.number == 0) continue;   // bytes that made no frame
        // A request starts with reply length 0; a later reply overwrites it, and one before the
        // first request is dropped.
        if (frame.IsRequest()) exchanges.push_back(LoggedExchange{frame.bytes, 0});
        else if (!exchanges.empty()) exchanges.back().replyLength = frame.bytes.size();
    }
    return exchanges;
}
