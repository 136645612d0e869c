#include "protocol/poll_clock.h"

#include <chrono>

namespace {
HvxPollLimits currentLimits;
}  // namespace

void HvxSetPollLimits(const HvxPollLimits& limits) { currentLimits = limits; }

namespace hvx {

const HvxPollLimits& PollLimits() { return currentLimits; }

std::uint64_t PollNowMs()
{
    if (currentLimits.clock != nullptr) {
        return currentLimits.clock();
    }
    const auto sinceEpoch = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count());
}

}  // namespace hvx
