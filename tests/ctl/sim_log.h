// What the simulator's log says was asked and answered, setting by setting.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct LoggedFrame {
    std::uint32_t category = 0;
    std::uint32_t setting = 0;
    std::uint64_t value = 0;   // a reply's value; 0 for a request
};

// The requests (direction '>') or replies ('<') of a simulator log, in order.
std::vector<LoggedFrame> LoggedFrames(const std::string& log, char direction);
