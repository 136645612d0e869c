#include "bench/bench_line.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "serial/hvx_app_core.h"

namespace {

LineCount* g_count = nullptr;
void* g_core = nullptr;
HvxTransport g_counted;   // the transport the counting one goes through

HvxResult CountingSend(void* context, std::uint32_t address, const std::uint8_t* bytes,
                       std::uint32_t length) {
    const HvxResult result = g_counted.transmit(context, address, bytes, length);
    if (result == HVX_OK) g_count->sent += length;
    return result;
}

HvxResult CountingReceive(void* context, std::uint32_t address, std::uint8_t* buffer,
                          std::uint32_t count, std::uint32_t* received, std::uint32_t timeoutMs) {
    std::uint32_t got = 0;
    const HvxResult result = g_counted.receive(context, address, buffer, count, &got, timeoutMs);
    g_count->received += got;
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
    const int fd = static_cast<Hvx5170UtilAppCore*>(context)->m_comHandle;
    const auto start = std::chrono::steady_clock::now();
    std::uint32_t got = 0;
    for (;;) {
        // The read: about 1 ms, then whatever has arrived.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const ssize_t n = read(fd, buffer + got, count - got);
        if (n > 0) got += static_cast<std::uint32_t>(n);
        if (got == count) break;
        if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(timeoutMs)) break;
    }
    if (received != nullptr) *received = got;
    if (got == count) return HVX_OK;
    return got == 0 ? HVX_E_RX_FAILED : HVX_E_TIME_OUT;
}

void RegisterCountingTransport(void* core, LineCount* count) {
    g_core = core;
    g_count = count;
    g_counted = HvxRegisteredTransport();
    HvxRegisterTransport(HvxTransport{.transmit = CountingSend,
                                      .receive = CountingReceive,
                                      .delay = CountingDelay,
                                      .yieldHook = nullptr,
                                      .context = core});
}

std::uint64_t CharactersInSimLog(const std::string& path) {
    // "   0.553 #1 > 02 36 ... 03  |.600105r62.|": hex pairs after the direction.
    std::ifstream log(path);
    std::string line;
    std::uint64_t characters = 0;
    while (std::getline(log, line)) {
        std::istringstream words(line);
        std::string time, number, direction, word;
        words >> time >> number >> direction;
        if (direction != ">" && direction != "<") continue;
        while (words >> word && word.size() == 2 && std::isxdigit(static_cast<unsigned char>(word[0])) &&
               std::isxdigit(static_cast<unsigned char>(word[1]))) {
            ++characters;
        }
    }
    return characters;
}

std::vector<std::string> RequestsInSimLog(const std::string& path) {
    std::ifstream log(path);
    std::vector<std::string> requests;
    for (std::string line; std::getline(log, line);) {
        const auto arrow = line.find(" > ");
        const auto open = line.find('|');
        const auto close = line.rfind('|');
        if (arrow == std::string::npos || open == std::string::npos || close <= open) continue;
        requests.push_back(line.substr(open + 1, close - open - 1));
    }
    return requests;
}

std::vector<LoggedExchange> ExchangesInSimLog(const std::string& path) {
    std::ifstream log(path);
    std::vector<LoggedExchange> exchanges;
    for (std::string line; std::getline(log, line);) {
        std::istringstream words(line);
        std::string time, number, direction, word;
        words >> time >> number >> direction;
        if (number == "#0" || (direction != ">" && direction != "<")) continue;   // not an exchange
        std::vector<std::uint8_t> bytes;
        while (words >> word && word.size() == 2 && std::isxdigit(static_cast<unsigned char>(word[0])) &&
               std::isxdigit(static_cast<unsigned char>(word[1]))) {
            bytes.push_back(static_cast<std::uint8_t>(std::stoul(word, nullptr, 16)));
        }
        if (direction == ">") exchanges.push_back(LoggedExchange{bytes, 0});
        else if (!exchanges.empty()) exchanges.back().replyLength = bytes.size();
    }
    return exchanges;
}
