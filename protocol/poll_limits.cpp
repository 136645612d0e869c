#include "protocol/poll_clock.h"

#include <chrono>

namespace {
HvxPollLimits currentLimits;
}  // namespace

void HvxSetPollLimits(const HvxPollLimits& limits) { currentLimits = limits; }

namespace hvx {

std::uint64_t PollNowMs()
{
    if (currentLimits.clock != nullptr) {
        return currentLimits.clock();
    }
    const auto sinceEpoch = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count());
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

PollBounds::PollBounds() : start_(PollNowMs()), lastAnswer_(start_) {}

void PollBounds::Note(HvxResult result)
{
    if (ModuleAnswered(result)) {
        lastAnswer_ = PollNowMs();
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
    const std::uint64_t now = PollNowMs();
    return now - lastAnswer_ >= currentLimits.silenceMs || now - start_ >= currentLimits.loopMs;
}

HvxResult PollBounds::Outcome() const
{
    return sendFailed_ ? HVX_E_TX_FAILED : HVX_E_TIME_OUT;
}

}  // namespace hvx
