// The engine's module-level state: one request record, one frame buffer, one
// transport registration.
#include "protocol/hvx_handler.h"

namespace {
HvxTransport registeredTransport;
}  // namespace

HvxRequestRecord HvxRequest{};
std::uint8_t HvxFrameBuffer[kHvxFrameBufferSize]{};

void HvxRegisterTransport(const HvxTransport& transport) { registeredTransport = transport; }

const HvxTransport& HvxRegisteredTransport() { return registeredTransport; }
