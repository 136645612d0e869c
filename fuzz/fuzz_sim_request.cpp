// The simulated module's request parser takes whatever arrives on its line.
// The input is a run of requests separated at each ETX; the first byte picks
// the module type and whether checksums are made valid, so that the fuzzer
// also reaches everything behind the checksum check (writes, uploads, modes).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "protocol/hvx_handler.h"
#include "tools/sim/sim_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static constexpr std::uint32_t kTypes[] = {5130, 5150, 5170, 5170};
    const std::uint8_t control = data[0];
    HvxSimOptions options;
    options.moduleType = kTypes[(control >> 1) & 3];
    options.firmwareVersion = (control & 0x10) != 0 ? 13 : 14;
    options.mode = (control >> 5) & 1;
    options.steady = (control & 0x40) != 0;
    options.rebootMs = 5;
    options.eraseMs = 3;
    HvxSimModel model(options);
    const bool validChecksums = (control & 1) != 0;

    std::uint64_t now = 0;
    std::size_t start = 1;
    for (std::size_t i = 1; i <= size; ++i) {
        if (i < size && data[i] != 0x03) continue;
        std::vector<std::uint8_t> frame;
        if (validChecksums) {
            frame.push_back(0x02);
            frame.insert(frame.end(), data + start, data + i);
            char sum[3];
            std::snprintf(sum, sizeof sum, "%02X", HvxChecksum(frame.data() + 1, frame.size() - 1));
            frame.push_back(static_cast<std::uint8_t>(sum[0]));
            frame.push_back(static_cast<std::uint8_t>(sum[1]));
            frame.push_back(0x03);
        } else {
            frame.assign(data + start, data + std::min(i + 1, size));
        }
        const HvxSimReply reply = model.Handle(frame, now);
        // Every reply is a whole frame whose checksum holds.
        if (!reply.bytes.empty() && reply.note.rfind("fault", 0) != 0) {
            const std::size_t n = reply.bytes.size();
            char sum[3];
            std::snprintf(sum, sizeof sum, "%02X", HvxChecksum(reply.bytes.data() + 1, n - 4));
            if (n < 11 || reply.bytes[0] != 0x02 || reply.bytes[n - 1] != 0x03 ||
                reply.bytes[n - 3] != static_cast<std::uint8_t>(sum[0]) ||
                reply.bytes[n - 2] != static_cast<std::uint8_t>(sum[1])) {
                __builtin_trap();
            }
        }
        now += 2;
        start = i + 1;
    }
    return 0;
}
