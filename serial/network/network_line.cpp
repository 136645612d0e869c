#include "serial/network/network_line.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "serial/line_io.h"

namespace {

ssize_t ReadNetwork(void* line, std::uint8_t* buffer, std::size_t count) {
    return static_cast<NetworkLine*>(line)->Read(buffer, count);
}

ssize_t WriteNetwork(void* line, const std::uint8_t* bytes, std::size_t length) {
    return static_cast<NetworkLine*>(line)->WriteRaw(bytes, length);
}

LineAccess AccessOf(NetworkLine& line) {
    return LineAccess{.fd = line.Descriptor(),
                      .context = &line,
                      .read = ReadNetwork,
                      .write = WriteNetwork,
                      .wakeAt = [](void* context, std::size_t count) {
                          static_cast<NetworkLine*>(context)->WakeAt(count);
                      }};
}

LineOpening Failed(int error, std::string reason, LineFault fault = LineFault::None) {
    LineOpening opening;
    opening.result = -1;
    opening.error = error;
    opening.reason = std::move(reason);
    opening.fault = fault;
    return opening;
}

}  // namespace

NetworkLine::~NetworkLine() { close(Descriptor()); }

ssize_t NetworkLine::WriteRaw(const std::uint8_t* bytes, std::size_t length) const {
    return send(Descriptor(), bytes, length, MSG_NOSIGNAL | MSG_DONTWAIT);
}

void NetworkLine::WakeAt(std::size_t count) {
    // Within what any socket's buffer holds: the kernel caps the mark at half of it.
    const int wakeAt = static_cast<int>(std::clamp<std::size_t>(count, 1, 4096));
    if (wakeAt == m_wakeAt) return;
    // A refusal leaves the socket waking at every arrival, as it was.
    if (setsockopt(Descriptor(), SOL_SOCKET, SO_RCVLOWAT, &wakeAt, sizeof wakeAt) == 0) m_wakeAt = wakeAt;
}

void NetworkLine::Note(LineFault fault) {
    // A server's own notice says more than the closing that follows it.
    if (m_fault == LineFault::None || (AnotherClientHasTheDevice(fault) && !AnotherClientHasTheDevice(m_fault))) {
        m_fault = fault;
    }
}

void NetworkLine::Hear(const std::uint8_t* data, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        if (data[i] >= 0x20 && data[i] < 0x7F) m_heard += static_cast<char>(data[i]);
    }
    if (m_heard.size() > kHeardLimit) m_heard.erase(0, m_heard.size() - kHeardLimit);
    std::size_t at = 0;
    if (const LineFault notice = ServerNoticeIn(m_heard, &at); notice != LineFault::None) {
        m_heard.erase(0, at);   // the server's words, not the module's bytes before them
        Note(notice);
    }
}

ssize_t NetworkLine::Read(std::uint8_t* buffer, std::size_t count) {
    const ssize_t n = ReadData(buffer, count);
    if (n == 0) Note(LineFault::ServerClosed);
    if (n < 0 && (errno == ECONNRESET || errno == EPIPE)) Note(LineFault::ConnectionReset);
    // The server's words are no reply from the module.
    if (n > 0 && AnotherClientHasTheDevice(m_fault)) {
        errno = ECONNREFUSED;
        return -1;
    }
    return n;
}

void NetworkLine::ReadWhatIsLeft() {
    std::uint8_t data[512];
    for (int reads = 0; reads < 16; ++reads) {
        const ssize_t n = Read(data, sizeof data);
        if (n == 0 || (n < 0 && errno != EINTR)) return;
    }
}

std::string NetworkLine::Reason(const std::string& fallback) const {
    std::string text = AnotherClientHasTheDevice(m_fault) ? LineFaultText(m_fault) : fallback;
    if (!m_heard.empty()) text += " (the server said: \"" + m_heard + "\")";
    return text;
}

bool NetworkLine::DiscardWaitingInput(std::uint32_t budgetMs) {
    return ::DiscardWaitingInput(AccessOf(*this), budgetMs);
}

HvxResult NetworkLine::Send(const std::uint8_t* bytes, std::uint32_t length) {
    // A network line has no tcflush: a reply that came after its deadline,
    // here or still at the server, is read away (and the scheme may ask the
    // server to drop what it holds).
    if (!DiscardWaitingInput(kLateReplyQuietLimitMs)) {   // the server has closed
        ReadWhatIsLeft();   // for its last words
        return HVX_E_TX_FAILED;
    }
    const std::vector<std::uint8_t> wire = Wire(bytes, length);
    const HvxResult result = SendOnLine(AccessOf(*this), wire.data(), static_cast<std::uint32_t>(wire.size()));
    if (result == HVX_OK) m_pace.Sent(length, std::chrono::steady_clock::now());
    return result;
}

HvxResult NetworkLine::Receive(std::uint8_t* buffer, std::uint32_t count, std::uint32_t* received,
                               std::uint32_t timeoutMs) {
    const HvxResult result = ReceiveFromLine(AccessOf(*this), buffer, count, received, timeoutMs);
    if (result == HVX_OK) m_pace.Answered(count, std::chrono::steady_clock::now());
    return result;
}

LineOpening OpenNetworkLine(const std::wstring& name, bool awaitRefusal) {
    const SteadyTime deadline = std::chrono::steady_clock::now() + NetworkOpenBound();
    std::string reason;
    const auto address = ParseNetworkAddress(name, &reason);
    if (!address) return Failed(EINVAL, reason);
    int error = 0;
    const int fd = ConnectBefore(*address, deadline, &error, &reason);
    if (fd < 0) return Failed(error, reason);
    std::unique_ptr<NetworkLine> line =
        address->scheme == NetworkScheme::Tcp ? RawSchemeLine(fd, awaitRefusal) : Rfc2217SchemeLine(fd);
    if (!line->SetUp(deadline, &error, &reason)) return Failed(error, reason, line->Fault());
    LineOpening opening;
    opening.result = 0;
    opening.line = std::move(line);
    return opening;
}
