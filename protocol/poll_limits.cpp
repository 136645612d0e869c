#include "protocol/poll_clock.h"

#include <chrono>

namespace {
HvxPollLimits currentLimits;
}  // namespace

void HvxSetPollLimits(const HvxPollLimits& limits) { currentLimits = limits; }

namespace hvx {

namespace {
constexpr std::uint64_t kNsPerMs = 1'000'000;
}  // namespace

std::uint64_t PollNowNs()
{
    if (currentLimits.clock != nullptr) {
        return currentLimits.clock() * kNsPerMs;
    }
    const auto sinceEpoch = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count());
}

bool ModuleAnswered(HvxResult result)
{
    switch (result) {
    case HVX_OK:
    case HVX_E_ERROR_REPLY:
    case HVX_E_BUSY_REPLY:
    case HVX_GOT_LESS_DATA:
    case HVX_GOT_MORE_DATA:
    case HVX_GOT_NO_DATA:
        return true;
    default:
        return false;
    }
}

PollBounds::PollBounds() : start_(PollNowNs()), lastAnswer_(start_) {}

void PollBounds::Note(HvxResult result)
{
    if (ModuleAnswered(result)) {
        lastAnswer_ = PollNowNs();
    }
    if (result == HVX_E_TX_FAILED) {
        sendFailed_ = true;
    }
}

bool PollBounds::Exceeded() const
{
    if (LineGone()) {
        return true;
    }
    const std::uint64_t now = PollNowNs();
    return now - lastAnswer_ >= currentLimits.silenceMs * kNsPerMs ||
           now - start_ >= currentLimits.loopMs * kNsPerMs;
}

HvxResult PollBounds::Outcome() const
{
    return sendFailed_ ? HVX_E_TX_FAILED : HVX_E_TIME_OUT;
}

}  // namespace hvx
