// The clock and bounds the firmware-upgrade polls are measured with.
#pragma once

#include "protocol/hvx_handler.h"

namespace hvx {

const HvxPollLimits& PollLimits();
std::uint64_t PollNowMs();

}  // namespace hvx
