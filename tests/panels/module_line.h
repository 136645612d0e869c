// The simulated module on the in-process loopback line, with a way to make
// it report chosen values for measured settings (status, statistics,
// satellite information), which it otherwise derives from its tuning.
#pragma once

#include <cstdint>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "protocol/hvx_handler.h"
#include "tools/sim/loopback.h"
#include "tools/sim/sim_model.h"

class ModuleLine {
public:
    explicit ModuleLine(HvxSimOptions options);

    // Registers this line with the engine.
    void Register();

    // Reads of (category, setting) return `value` instead of the model's.
    void Report(std::uint32_t category, std::uint32_t setting, std::uint64_t value);

    HvxSimModel& Model() { return m_model; }
    // Requests seen, as (category, setting, is-read), in order.
    const std::vector<std::tuple<std::uint32_t, std::uint32_t, bool>>& Requests() const {
        return m_requests;
    }
    std::size_t WritesTo(std::uint32_t category, std::uint32_t setting) const;

private:
    static HvxResult Transmit(void* context, std::uint32_t address, const std::uint8_t* bytes,
                              std::uint32_t length);
    static HvxResult Receive(void* context, std::uint32_t address, std::uint8_t* buffer,
                             std::uint32_t count, std::uint32_t* received, std::uint32_t timeoutMs);
    static int Delay(void* context, std::uint32_t milliseconds);

    HvxSimModel m_model;
    HvxSimLoopback m_loopback;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint64_t> m_reported;
    std::vector<std::uint8_t> m_reply;   // a reported value's reply, not yet taken
    bool m_replyPending = false;
    std::vector<std::tuple<std::uint32_t, std::uint32_t, bool>> m_requests;
};
