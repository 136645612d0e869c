#include "tools/sim/loopback.h"

#include <algorithm>

HvxSimLoopback::HvxSimLoopback(HvxSimModel& model) : m_model(model) {}

void HvxSimLoopback::Register() {
    HvxTransport transport;
    transport.transmit = &HvxSimLoopback::Transmit;
    transport.receive = &HvxSimLoopback::Receive;
    transport.delay = &HvxSimLoopback::Delay;
    transport.yieldHook = nullptr;
    transport.context = this;
    HvxRegisterTransport(transport);
}

HvxResult HvxSimLoopback::Transmit(void* context, std::uint32_t, const std::uint8_t* bytes,
                                   std::uint32_t length) {
    auto& self = *static_cast<HvxSimLoopback*>(context);
    // The serial link discards whatever is still waiting before each request,
    // a late reply among it.
    self.m_pending.clear();
    self.m_pendingDelayMs = 0;
    if (self.m_nowMs < self.m_unpluggedUntilMs) {
        return HVX_E_TX_FAILED;
    }
    self.m_sent.emplace_back(bytes, bytes + length);
    HvxSimReply reply = self.m_model.Handle({bytes, length}, self.m_nowMs);
    if (reply.hangUp) {
        self.m_unpluggedUntilMs = self.m_nowMs + self.m_model.Options().rebootMs;
        return HVX_OK;
    }
    self.m_pending = std::move(reply.bytes);
    self.m_pendingDelayMs = reply.delayMs;
    return HVX_OK;
}

HvxResult HvxSimLoopback::Receive(void* context, std::uint32_t, std::uint8_t* buffer,
                                  std::uint32_t count, std::uint32_t* received,
                                  std::uint32_t timeoutMs) {
    auto& self = *static_cast<HvxSimLoopback*>(context);
    *received = 0;
    if (self.m_pending.empty() || self.m_pendingDelayMs > timeoutMs) {
        // Nothing arrives in time; a reply still on its way stays pending
        // until the next transmit discards it.
        self.m_nowMs += timeoutMs;
        if (self.m_pendingDelayMs > timeoutMs) {
            self.m_pendingDelayMs -= timeoutMs;
        }
        return HVX_E_RX_FAILED;
    }
    const auto taken = static_cast<std::uint32_t>(
        std::min<std::size_t>(count, self.m_pending.size()));
    std::copy_n(self.m_pending.begin(), taken, buffer);
    self.m_pending.erase(self.m_pending.begin(), self.m_pending.begin() + taken);
    *received = taken;
    if (taken < count) {
        self.m_nowMs += timeoutMs;
        self.m_pendingDelayMs = 0;
        return taken == 0 ? HVX_E_RX_FAILED : HVX_E_TIME_OUT;
    }
    self.m_nowMs += self.m_pendingDelayMs;
    self.m_pendingDelayMs = 0;
    return HVX_OK;
}

int HvxSimLoopback::Delay(void* context, std::uint32_t milliseconds) {
    static_cast<HvxSimLoopback*>(context)->m_nowMs += milliseconds;
    return 0;
}
