// tcp://: the connection carries the line's bytes as they are. The server
// has no way to say anything but in plain text on the same stream, which is
// how ser2net turns a client away ("Port's device already in use").
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "serial/line_io.h"
#include "serial/network/network_line.h"

namespace {

class RawLine : public NetworkLine {
public:
    RawLine(int fd, bool awaitRefusal) : NetworkLine(fd), m_awaitRefusal(awaitRefusal) {}

    // A server that turns a connection away says so and closes at once.
    // Waits for that for a few round trips, at most until deadline, when
    // asked to: else a refusal shows at the first exchange.
    bool SetUp(SteadyTime deadline, int* error, std::string* reason) override {
        if (!m_awaitRefusal) return true;
        // A refusal comes one round trip after the connection; the kernel has
        // measured that trip while connecting.
        tcp_info info{};
        socklen_t length = sizeof info;
        const auto roundTrip = std::chrono::microseconds(
            getsockopt(Descriptor(), IPPROTO_TCP, TCP_INFO, &info, &length) == 0 ? info.tcpi_rtt : 100000);
        const SteadyTime until =
            std::min(deadline, std::chrono::steady_clock::now() + 4 * roundTrip + std::chrono::milliseconds(5));
        pollfd waiting{.fd = Descriptor(), .events = POLLIN | POLLRDHUP, .revents = 0};
        if (poll(&waiting, 1, PollTimeout(until)) <= 0) return true;
        ReadWhatIsLeft();   // data from the module before any request means nothing
        if (Fault() == LineFault::None) return true;
        *error = AnotherClientHasTheDevice(Fault()) ? EBUSY : ECONNRESET;
        *reason = Reason(LineFaultText(Fault()));
        return false;
    }

protected:
    ssize_t ReadData(std::uint8_t* buffer, std::size_t count) override {
        const ssize_t n = recv(Descriptor(), buffer, count, MSG_DONTWAIT);
        if (n <= 0) return n;
        Hear(buffer, static_cast<std::size_t>(n));
        // A reply's worth of bytes may be only the start of the server's
        // words: look at what follows them too.
        std::uint8_t next[kHeardLimit];
        const ssize_t more = recv(Descriptor(), next, sizeof next, MSG_PEEK | MSG_DONTWAIT);
        std::string ahead = Heard();
        for (ssize_t i = 0; i < more; ++i) {
            if (next[i] >= 0x20 && next[i] < 0x7F) ahead += static_cast<char>(next[i]);
        }
        if (const LineFault notice = ServerNoticeIn(ahead); notice != LineFault::None) Note(notice);
        return n;
    }

    std::vector<std::uint8_t> Wire(const std::uint8_t* bytes, std::size_t length) const override {
        return {bytes, bytes + length};
    }

private:
    bool m_awaitRefusal;
};

}  // namespace

std::unique_ptr<NetworkLine> RawSchemeLine(int fd, bool awaitRefusal) {
    return std::make_unique<RawLine>(fd, awaitRefusal);
}
