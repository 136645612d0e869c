// Waiting in a test for something another thread or process brings about,
// checked every millisecond; the test fails after 10 s.
#pragma once

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

template <typename Condition>
void WaitFor(Condition condition, const char* what) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > giveUp) {
            ADD_FAILURE() << "gave up waiting: " << what;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
