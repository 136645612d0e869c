#include "tests/ctl/sim_log.h"

#include "tests/ctl/ctl_process.h"

std::vector<LoggedFrame> LoggedFrames(const std::string& log, char direction) {
    const std::string marker = std::string(" ") + direction + " ";
    std::vector<LoggedFrame> frames;
    for (const std::string& line : SplitLines(log)) {
        const auto first = line.find('|');
        const auto last = line.rfind('|');
        if (line.find(marker) == std::string::npos || first == std::string::npos || last <= first) {
            continue;
        }
        // "|.609201R0000FFFFFE11B7.|": STX, address, category, setting, kind,
        // four digits, the value, two checksum digits, ETX.
        const std::string text = line.substr(first + 2, last - first - 3);
        LoggedFrame frame;
        frame.category = static_cast<std::uint32_t>(std::stoul(text.substr(2, 2), nullptr, 16));
        frame.setting = static_cast<std::uint32_t>(std::stoul(text.substr(4, 2), nullptr, 16));
        if (direction == '<' && text.size() > 13 && text[6] == 'R') {
            frame.value = std::stoull(text.substr(11, text.size() - 13), nullptr, 16);
        }
        frames.push_back(frame);
    }
    return frames;
}
