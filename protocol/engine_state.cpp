// The engine's module-level state: one request record, one frame buffer, one
// transport registration.
#include "protocol/hvx_handler.h"

namespace {
HvxTransport registeredTransport;
bool lineAnsweredRead = false;
}  // namespace

HvxRequestRecord HvxRequest{};
std::uint8_t HvxFrameBuffer[kHvxFrameBufferSize]{};

void HvxRegisterTransport(const HvxTransport& transport)
{
    registeredTransport = transport;
    lineAnsweredRead = false;   // perhaps another line
}

namespace hvx {
bool LineHasAnsweredRead() { return lineAnsweredRead; }
void NoteReadAnswered() { lineAnsweredRead = true; }
}  // namespace hvx

const HvxTransport& HvxRegisteredTransport() { return registeredTransport; }
