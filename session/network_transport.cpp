#include "session/network_transport.h"

#include <unistd.h>

#include <cerrno>

#include "serial/line_io.h"
#include "serial/network/network_line.h"

namespace {

NetworkLine* LineOf(void* context) { return static_cast<Hvx5170UtilAppCore*>(context)->m_networkLine.get(); }

ssize_t ReadLine(void* line, std::uint8_t* buffer, std::size_t count) {
    return static_cast<NetworkLine*>(line)->Read(buffer, count);
}

ssize_t WriteLine(void* line, const std::uint8_t* bytes, std::size_t length) {
    return static_cast<NetworkLine*>(line)->WriteRaw(bytes, length);
}

LineAccess AccessOf(NetworkLine& line) {
    return LineAccess{.fd = line.Fd(), .context = &line, .read = ReadLine, .write = WriteLine};
}

int Failed(Hvx5170UtilAppCore& app, int error, std::string reason) {
    app.m_openErrno = error;
    app.m_openReason = std::move(reason);
    return -1;
}

}  // namespace

int OpenNetworkPort(Hvx5170UtilAppCore& app, const std::wstring& name) {
    const SteadyTime deadline = std::chrono::steady_clock::now() + NetworkOpenBound();
    std::string reason;
    const auto address = ParseNetworkAddress(name, &reason);
    if (!address) return Failed(app, EINVAL, reason);
    int error = 0;
    const int fd = ConnectBefore(*address, deadline, &error, &reason);
    if (fd < 0) return Failed(app, error, reason);
    app.m_comHandle = fd;
    app.m_networkLine = std::make_unique<NetworkLine>(address->scheme, fd);
    if ((app.m_awaitRefusalAtOpening && !app.m_networkLine->CheckNotTurnedAway(deadline, &error, &reason)) ||
        !app.m_networkLine->Negotiate(deadline, &error, &reason)) {
        app.m_lineFault = app.m_networkLine->Fault();
        app.CloseComPort();
        return Failed(app, error, reason);
    }

    HvxRegisterTransport(HvxTransport{
        .transmit = NetworkPortSend,
        .receive = NetworkPortReceive,
        .delay = ComPortDelay,
        .yieldHook = MessagePumpCallback,
        .context = &app,
    });
    return 0;
}

HvxResult NetworkPortSend(void* context, std::uint32_t /*address*/, const std::uint8_t* bytes,
                          std::uint32_t length) {
    NetworkLine* line = LineOf(context);
    if (line == nullptr || !static_cast<Hvx5170UtilAppCore*>(context)->SendAllowed()) return HVX_E_TX_FAILED;
    // As the serial link flushes its input: a reply that came after its
    // deadline, here or still at the server, must not be taken for the next.
    auto& app = *static_cast<Hvx5170UtilAppCore*>(context);
    if (!DiscardWaitingInput(AccessOf(*line), kLateReplyQuietLimitMs)) {   // the server has closed
        line->ReadWhatIsLeft();   // for its last words
        app.m_lineFault = line->Fault();
        return HVX_E_TX_FAILED;
    }
    std::vector<std::uint8_t> wire = line->PurgeRequest();
    const std::vector<std::uint8_t> data = line->Encode(bytes, length);
    wire.insert(wire.end(), data.begin(), data.end());
    const HvxResult result = SendOnLine(AccessOf(*line), wire.data(), static_cast<std::uint32_t>(wire.size()));
    app.m_lineFault = line->Fault();
    if (result == HVX_OK) line->Pace().Sent(length, std::chrono::steady_clock::now());
    return result;
}

HvxResult NetworkPortReceive(void* context, std::uint32_t /*address*/, std::uint8_t* buffer,
                             std::uint32_t count, std::uint32_t* received, std::uint32_t timeoutMs) {
    NetworkLine* line = LineOf(context);
    if (line == nullptr) {
        if (received != nullptr) *received = 0;
        return HVX_E_RX_FAILED;
    }
    const HvxResult result = ReceiveFromLine(AccessOf(*line), buffer, count, received, timeoutMs);
    auto& app = *static_cast<Hvx5170UtilAppCore*>(context);
    app.m_lineFault = line->Fault();
    if (result == HVX_OK) {
        line->Pace().Answered(count, std::chrono::steady_clock::now());
        if (std::string notice = line->Pace().TakeNotice(); !notice.empty()) app.m_lineNotice = std::move(notice);
    }
    return result;
}
