/*
 * Builds request frames for tests by putting STX, checksum and ETX around text and raw data, and
 * takes the outer characters off replies for comparison.
 */
#include "tests/sim/sim_frames.h"

#include <cstdio>

#include "protocol/hvx_handler.h"

std::vector<std::uint8_t> Frame(std::string_view text, const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> frame;
    frame.reserve(text.size() + data.size() + 4);
    frame.push_back(0x02);
    for (char c : text) frame.push_back(static_cast<std::uint8_t>(c));
    for (std::uint8_t byte : data) frame.push_back(byte);
    char sum[3];
    // The sum covers text and data but not STX, hence the offset of one.
    std::snprintf(sum, sizeof sum, "%02X", HvxChecksum(frame.data() + 1, frame.size() - 1));
    frame.push_back(static_cast<std::uint8_t>(sum[0]));
    frame.push_back(static_cast<std::uint8_t>(sum[1]));
    frame.push_back(0x03);
    return frame;
}

std::vector<std::uint8_t> Frame(std::string_view text) { return Frame(text, {}); }

std::string Text(const std::vector<std::uint8_t>& reply) {
    // With fewer than two bytes the range below would run backwards.
    if (reply.size() < 2) return {};
    return std::string(reply.begin() + 1, reply.end() - 1);
}
