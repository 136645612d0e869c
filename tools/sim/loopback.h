// Connects a simulated module to the protocol engine in-process: no pty, no
// sleeps. Transmit hands the frame to the model; receive returns the model's
// reply as the serial link would (HVX_E_RX_FAILED when nothing arrives by the
// deadline, HVX_E_TIME_OUT when only part of it does). Time is virtual: it
// advances by the engine's delays, by reply deadlines that run out and by a
// reply's own delay, so reboots, erases and pauses cost no real time.
//
//   HvxSimModel model(HvxSimOptions{.steady = true});
//   HvxSimLoopback line(model);
//   line.Register();                       // now HvxGetSetting & co. reach the model
//   HvxGetSetting(0x01, 5, &type);         // 5170
#pragma once

#include <cstdint>
#include <vector>

#include "protocol/hvx_handler.h"
#include "tools/sim/sim_model.h"

class HvxSimLoopback {
public:
    explicit HvxSimLoopback(HvxSimModel& model);

    // Registers transmit, receive and delay with the engine (no yield hook),
    // with this object as the context. It must outlive its registration.
    void Register();

    std::uint64_t NowMs() const { return m_nowMs; }
    void Advance(std::uint32_t milliseconds) { m_nowMs += milliseconds; }
    // Every frame transmitted so far, in order.
    const std::vector<std::vector<std::uint8_t>>& Sent() const { return m_sent; }

    static HvxResult Transmit(void* context, std::uint32_t address, const std::uint8_t* bytes,
                              std::uint32_t length);
    static HvxResult Receive(void* context, std::uint32_t address, std::uint8_t* buffer,
                             std::uint32_t count, std::uint32_t* received, std::uint32_t timeoutMs);
    static int Delay(void* context, std::uint32_t milliseconds);

private:
    HvxSimModel& m_model;
    std::uint64_t m_nowMs = 0;
    std::vector<std::uint8_t> m_pending;     // reply bytes not yet taken
    std::uint32_t m_pendingDelayMs = 0;      // before the first pending byte arrives
    std::uint64_t m_unpluggedUntilMs = 0;    // after a hang-up
    std::vector<std::vector<std::uint8_t>> m_sent;
};
