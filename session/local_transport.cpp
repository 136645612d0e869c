// The engine's transport functions over the open port.
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "session/hvx_app_core.h"
#include "serial/line_io.h"

namespace {

int PortOf(void* context) { return static_cast<Hvx5170UtilAppCore*>(context)->m_comHandle; }

ssize_t ReadPort(void* context, std::uint8_t* buffer, std::size_t count) {
    return ::read(PortOf(context), buffer, count);
}

ssize_t WritePort(void* context, const std::uint8_t* bytes, std::size_t length) {
    return ::write(PortOf(context), bytes, length);
}

void WakePortAt(void* context, std::size_t count) {
    static_cast<Hvx5170UtilAppCore*>(context)->m_replyWakeup.WakeAt(count);
}

}  // namespace

HvxResult ComPortSend(void* context, std::uint32_t /*address*/, const std::uint8_t* bytes,
                      std::uint32_t length) {
    const int fd = PortOf(context);
    if (fd < 0 || !static_cast<Hvx5170UtilAppCore*>(context)->SendAllowed()) return HVX_E_TX_FAILED;
    // A reply that came after its deadline must not be taken for the next one.
    tcflush(fd, TCIFLUSH);
    return SendOnLine(PlainLine(fd), bytes, length);
}

HvxResult ComPortReceive(void* context, std::uint32_t /*address*/, std::uint8_t* buffer,
                         std::uint32_t count, std::uint32_t* received, std::uint32_t timeoutMs) {
    const LineAccess port{.fd = PortOf(context),
                          .context = context,
                          .read = ReadPort,
                          .write = WritePort,
                          .wakeAt = WakePortAt};
    return ReceiveFromLine(port, buffer, count, received, timeoutMs);
}

int ComPortDelay(void* /*context*/, std::uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return 0;
}

int MessagePumpCallback(void* context) {
    static_cast<Hvx5170UtilAppCore*>(context)->PumpPendingEvents();
    return 0;
}
