// The engine's state: one request record, one frame buffer, one transport
// registration, each per thread (one thread talks to one module).
#include "protocol/hvx_handler.h"

namespace {
thread_local HvxTransport registeredTransport;
thread_local bool lineAnsweredRead = false;
}  // namespace

thread_local HvxRequestRecord HvxRequest{};
thread_local std::uint8_t HvxFrameBuffer[kHvxFrameBufferSize]{};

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
