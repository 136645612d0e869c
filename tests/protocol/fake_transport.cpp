#include "tests/protocol/fake_transport.h"

#include <algorithm>
#include <cstdio>

namespace hvx::test {

std::uint64_t FakeTransport::now = 0;

std::string Printable(const std::string& bytes)
{
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 0x02) {
            text += "<STX>";
        } else if (byte == 0x03) {
            text += "<ETX>";
        } else if (byte < 0x20 || byte > 0x7E || byte == '\\' || byte == '<') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            text += escaped;
        } else {
            text += c;
        }
    }
    return text;
}

FakeTransport::FakeTransport()
{
    now = 1'000'000;
    HvxRegisterTransport(Registration());
    HvxSetPollLimits(HvxPollLimits{kHvxPollSilenceLimitMs, kHvxPollLoopLimitMs, &FakeTransport::Clock});
}

FakeTransport::~FakeTransport()
{
    HvxRegisterTransport(HvxTransport{});
    HvxSetPollLimits(HvxPollLimits{});
}

HvxTransport FakeTransport::Registration()
{
    return HvxTransport{&Transmit, &Receive, &Delay, &Yield, this};
}

void FakeTransport::Expect(std::vector<Step> script)
{
    script_ = std::move(script);
    nextRequest_ = 0;
}

std::vector<std::string> FakeTransport::ExpectedLog() const
{
    std::vector<std::string> entries;
    for (const Step& step : script_) {
        entries.push_back(step.entry);
    }
    return entries;
}

HvxResult FakeTransport::Transmit(void* context, std::uint32_t address, const std::uint8_t* bytes, std::uint32_t length)
{
    auto& self = *static_cast<FakeTransport*>(context);
    ++self.transmits;
    self.lastFrame.assign(reinterpret_cast<const char*>(bytes), length);
    const std::string entry = "tx " + Printable(self.lastFrame) + (address == kHvxModuleAddress ? "" : " @other");
    while (self.nextRequest_ < self.script_.size() && self.script_[self.nextRequest_].entry.rfind("tx ", 0) != 0) {
        ++self.nextRequest_;
    }
    if (self.nextRequest_ < self.script_.size()) {
        self.pending_ = self.script_[self.nextRequest_++];
        self.pendingScripted_ = true;
        self.log_.push_back(entry);
    } else if (self.fallback) {
        self.pendingScripted_ = false;
        self.pending_ = self.fallback(self.lastFrame);
        if (self.logFallback) {
            self.log_.push_back(entry);
        }
    } else {
        self.pendingScripted_ = false;
        self.pending_.reset();
        self.log_.push_back(entry + " (not in the script)");
    }
    return self.pending_ ? self.pending_->transmitResult : HVX_OK;
}

HvxResult FakeTransport::Receive(void* context, std::uint32_t, std::uint8_t* buffer, std::uint32_t count,
                                 std::uint32_t* received, std::uint32_t timeoutMs)
{
    auto& self = *static_cast<FakeTransport*>(context);
    if (self.logReceives) {
        self.log_.push_back("rx " + std::to_string(count) + " " + std::to_string(timeoutMs));
    }
    const std::string reply = self.pending_ && self.pending_->reply ? *self.pending_->reply : std::string();
    const std::optional<HvxResult> forced = self.pending_ ? self.pending_->receiveResult : std::nullopt;
    self.pending_.reset();
    const std::size_t delivered = std::min<std::size_t>(reply.size(), count);
    std::copy_n(reply.begin(), delivered, buffer);
    *received = static_cast<std::uint32_t>(delivered);
    HvxResult result = HVX_OK;
    if (delivered == 0) {
        result = HVX_E_RX_FAILED;
    } else if (delivered < count) {
        result = HVX_E_TIME_OUT;
    }
    result = forced.value_or(result);
    now += result == HVX_OK ? self.lineTimeMs : timeoutMs;
    if (self.pendingScripted_) {
        self.scriptedUntil = now;
    }
    return result;
}

int FakeTransport::Delay(void* context, std::uint32_t milliseconds)
{
    auto& self = *static_cast<FakeTransport*>(context);
    now += milliseconds;
    self.log_.push_back("pause " + std::to_string(milliseconds));
    return 0;
}

int FakeTransport::Yield(void* context)
{
    auto& self = *static_cast<FakeTransport*>(context);
    ++self.yields;
    if (self.logYields) {
        self.log_.push_back("yield");
    }
    return 0;
}

HvxResult FakeTransport::ReadFile(void* context, std::uint8_t* buffer, std::uint32_t count)
{
    auto& self = *static_cast<FakeTransport*>(context);
    ++self.partsRead;
    self.log_.push_back("read " + std::to_string(count));
    if (self.partsRead == self.failAtPart || self.filePosition + count > self.file.size()) {
        return HVX_E_UPG_FILE_ERROR;
    }
    std::copy_n(self.file.begin() + static_cast<std::ptrdiff_t>(self.filePosition), count, buffer);
    self.filePosition += count;
    return HVX_OK;
}

void FakeTransport::Progress(void* context, std::uint32_t phase, std::int32_t progress)
{
    auto& self = *static_cast<FakeTransport*>(context);
    self.log_.push_back("progress " + std::to_string(phase) + " " + std::to_string(progress));
}

}  // namespace hvx::test
