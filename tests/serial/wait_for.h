// Waiting in a test for something another thread or process brings about,
// checked every millisecond; the test fails after 10 s.
#pragma once

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

// How long a test waits for the far end before it fails.
inline constexpr auto kPeerPatience = std::chrono::seconds(10);

template <typename Condition>
void WaitFor(Condition condition, const char* what) {
    const auto giveUp = std::chrono::steady_clock::now() + kPeerPatience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > giveUp) {
            ADD_FAILURE() << "gave up waiting: " << what;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
