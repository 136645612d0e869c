// The engine's transport functions over the application's open line.
#include <chrono>
#include <thread>

#include "session/hvx_app_core.h"

namespace {

Hvx5170UtilAppCore& AppOf(void* context) { return *static_cast<Hvx5170UtilAppCore*>(context); }

// What the line has seen of the way, kept past its closing for the front ends.
void NoteWhatTheLineSaw(Hvx5170UtilAppCore& app) {
    app.m_lineFault = app.m_line->Fault();
    if (std::string notice = app.m_line->TakeNotice(); !notice.empty()) app.m_lineNotice = std::move(notice);
}

}  // namespace

HvxResult ComPortSend(void* context, std::uint32_t /*address*/, const std::uint8_t* bytes,
                      std::uint32_t length) {
    Hvx5170UtilAppCore& app = AppOf(context);
    if (!app.m_line || !app.SendAllowed()) return HVX_E_TX_FAILED;
    const HvxResult result = app.m_line->Send(bytes, length);
    NoteWhatTheLineSaw(app);
    return result;
}

HvxResult ComPortReceive(void* context, std::uint32_t /*address*/, std::uint8_t* buffer,
                         std::uint32_t count, std::uint32_t* received, std::uint32_t timeoutMs) {
    Hvx5170UtilAppCore& app = AppOf(context);
    if (!app.m_line) {
        if (received != nullptr) *received = 0;
        return HVX_E_RX_FAILED;
    }
    const HvxResult result = app.m_line->Receive(buffer, count, received, timeoutMs);
    NoteWhatTheLineSaw(app);
    return result;
}

int ComPortDelay(void* /*context*/, std::uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return 0;
}

int MessagePumpCallback(void* context) {
    AppOf(context).PumpPendingEvents();
    return 0;
}
