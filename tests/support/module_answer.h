// Waiting for a module that restarts: it is silent until it is back, and
// each request while it is away ends at the engine's reply time-out.
#pragma once

#include <chrono>
#include <cstdint>

#include "protocol/hvx_handler.h"

// Asks for the module type until the module answers; false when it has not
// by the deadline, which only stops a module that never comes back.
inline bool AnswersAgain(std::chrono::seconds deadline = std::chrono::seconds(10)) {
    const auto giveUp = std::chrono::steady_clock::now() + deadline;
    std::uint32_t type = 0;
    while (HvxGetSetting(0x01, 5, &type) != HVX_OK) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
    }
    return true;
}
