// A scripted stand-in for the serial link: it logs every request, pause,
// progress report and file read, and answers requests from a script.
#pragma once

#include "protocol/hvx_handler.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace hvx::test {

// One expected event. Steps whose entry begins with "tx " are requests: the
// engine's frame must render to that entry, and `reply` is what the module
// sends back (nothing at all when unset).
struct Step {
    Step() = default;
    Step(std::string entry_, std::optional<std::string> reply_ = std::nullopt, HvxResult transmitResult_ = HVX_OK,
         std::optional<HvxResult> receiveResult_ = std::nullopt)
        : entry(std::move(entry_)), reply(std::move(reply_)), transmitResult(transmitResult_),
          receiveResult(receiveResult_)
    {
    }

    std::string entry;
    std::optional<std::string> reply;
    HvxResult transmitResult = HVX_OK;
    std::optional<HvxResult> receiveResult;   // unset: by how much of the reply fits
};

// Renders frame bytes readably: STX and ETX as <STX> and <ETX>, other
// unprintable bytes as \xNN.
std::string Printable(const std::string& bytes);

class FakeTransport {
public:
    FakeTransport();
    ~FakeTransport();

    void Expect(std::vector<Step> script);
    // Answers requests once the script has run out (long polls).
    std::function<Step(const std::string& frame)> fallback;

    std::vector<std::string> ExpectedLog() const;
    const std::vector<std::string>& Log() const { return log_; }

    bool logYields = false;
    bool logReceives = false;    // "rx <count> <timeout>"
    bool logFallback = false;    // requests answered by the fallback
    std::size_t yields = 0;
    std::size_t transmits = 0;
    std::string lastFrame;       // raw bytes of the last request sent

    // File served to the upgrade's read callback; failAtPart makes that
    // read (counted from 1) return HVX_E_UPG_FILE_ERROR.
    std::string file;
    std::size_t filePosition = 0;
    std::size_t failAtPart = 0;
    std::size_t partsRead = 0;

    // Simulated time in ms: pauses pass it on, a reply costs lineTimeMs, a
    // receive that gets nothing costs the whole reply time-out.
    static std::uint64_t now;
    std::uint32_t lineTimeMs = 10;
    std::uint64_t scriptedUntil = 0;   // when the last scripted reply was received

    static HvxResult Transmit(void* context, std::uint32_t address, const std::uint8_t* bytes, std::uint32_t length);
    static HvxResult Receive(void* context, std::uint32_t address, std::uint8_t* buffer, std::uint32_t count,
                             std::uint32_t* received, std::uint32_t timeoutMs);
    static int Delay(void* context, std::uint32_t milliseconds);
    static int Yield(void* context);
    static HvxResult ReadFile(void* context, std::uint8_t* buffer, std::uint32_t count);
    static void Progress(void* context, std::uint32_t phase, std::int32_t progress);
    static std::uint64_t Clock() { return now; }

    HvxTransport Registration();

private:
    std::vector<Step> script_;
    std::size_t nextRequest_ = 0;
    std::optional<Step> pending_;
    bool pendingScripted_ = false;
    std::vector<std::string> log_;
};

}  // namespace hvx::test
