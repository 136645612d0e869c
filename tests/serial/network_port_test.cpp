// Network ports against a terminal server played by the test: the opening's
// failures, the RFC 2217 negotiation, data with IAC bytes, purges and
// hang-ups.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "serial/network/exchange_pace.h"
#include "serial/network/network_connect.h"
#include "session/hvx_app_core.h"
#include "tests/support/terminal_server.h"
#include "tests/serial/terminal_server_peer.h"
#include "tests/serial/wait_for.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;
using Answers = TerminalServerPeer::Answers;

std::wstring Url(const char* scheme, std::uint16_t port) {
    const std::string text = std::string(scheme) + "://127.0.0.1:" + std::to_string(port);
    return {text.begin(), text.end()};
}

// The opening's bound, shortened for the test and restored after it.
class ShortOpenBound {
public:
    explicit ShortOpenBound(std::chrono::milliseconds bound) : m_saved(NetworkOpenBound()) {
        SetNetworkOpenBound(bound);
    }
    ~ShortOpenBound() { SetNetworkOpenBound(m_saved); }

private:
    std::chrono::milliseconds m_saved;
};

constexpr std::chrono::milliseconds kShortBound{400};

struct PeerCase {
    const char* label;
    Answers answers;
    const char* reason;
    bool waitsOutTheBound;
};

void PrintTo(const PeerCase& c, std::ostream* out) { *out << c.label; }

class Rfc2217OpeningRefused : public ::testing::TestWithParam<PeerCase> {};

TEST_P(Rfc2217OpeningRefused, NamesTheReasonAndSendsNoData) {
    const PeerCase& c = GetParam();
    ShortOpenBound bound(kShortBound);
    TerminalServerPeer peer(c.answers, true);
    Hvx5170UtilAppCore app;
    const auto start = Clock::now();
    EXPECT_EQ(app.OpenComPort(Url("rfc2217", peer.Port())), -1);
    const auto took = Clock::now() - start;
    EXPECT_NE(app.OpenFailureReason().find(c.reason), std::string::npos) << app.OpenFailureReason();
    EXPECT_NE(app.m_openErrno, 0);
    EXPECT_EQ(app.m_line, nullptr);
    if (c.waitsOutTheBound) {
        EXPECT_GE(took, kShortBound);
    }
    // Only Telnet went out: no byte for the module.
    EXPECT_TRUE(peer.Data(0).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Servers, Rfc2217OpeningRefused,
    ::testing::Values(
        PeerCase{"OtherBaudRate", Answers::OtherBaudRate, "baud rate 9600 instead of 256000", false},
        PeerCase{"NoComPortOption", Answers::NoComPort, "does not offer RFC 2217", false},
        PeerCase{"AcceptsButNeverAnswers", Answers::Silent, "did not answer the RFC 2217 negotiation", true},
        PeerCase{"ClosesAtOnce", Answers::CloseAtOnce, "closed the connection", false},
        // ser2net's answer while another connection still holds the device.
        PeerCase{"DeviceInUse", Answers::DeviceInUse,
                 "the device is in use by another client of the terminal server (the server said: \"Port's "
                 "device already in use\")",
                 false}),
    [](const auto& info) { return std::string(info.param.label); });

struct AddressCase {
    const char* label;
    std::wstring name;
    const char* reason;
};

void PrintTo(const AddressCase& c, std::ostream* out) { *out << c.label; }

class NetworkOpeningFails : public ::testing::TestWithParam<AddressCase> {};

TEST_P(NetworkOpeningFails, NamesTheReason) {
    const AddressCase& c = GetParam();
    Hvx5170UtilAppCore app;
    EXPECT_EQ(app.OpenComPort(c.name), -1);
    EXPECT_NE(app.OpenFailureReason().find(c.reason), std::string::npos) << app.OpenFailureReason();
    EXPECT_EQ(app.m_line, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, NetworkOpeningFails,
    ::testing::Values(AddressCase{"Malformed", L"tcp://127.0.0.1:0", "port 0 is out of range"},
                      AddressCase{"UnknownScheme", L"telnet://127.0.0.1:23", "unknown scheme"},
                      AddressCase{"HostUnknown", L"tcp://no-such-host.invalid:2000", "no-such-host.invalid"},
                      AddressCase{"NothingListens", Url("tcp", UnusedLoopbackPort()), "Connection refused"},
                      AddressCase{"NothingListensForTelnet", Url("rfc2217", UnusedLoopbackPort()),
                                  "Connection refused"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(NetworkOpening, AServerThatNeverAcceptsIsGivenUpAfterTheBound) {
    ShortOpenBound bound(kShortBound);
    // A listener whose queue is full: further connections are never taken up.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 0), 0);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::vector<int> queued;
    for (int i = 0; i < 4; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        queued.push_back(fd);
    }
    Hvx5170UtilAppCore app;
    const auto start = Clock::now();
    EXPECT_EQ(app.OpenComPort(Url("tcp", ntohs(address.sin_port))), -1);
    EXPECT_GE(Clock::now() - start, kShortBound);
    EXPECT_NE(app.OpenFailureReason().find("timed out"), std::string::npos) << app.OpenFailureReason();
    for (const int fd : queued) close(fd);
    close(listener);
}

struct SchemeCase {
    const char* label;
    const char* scheme;
    bool telnet;
};

void PrintTo(const SchemeCase& c, std::ostream* out) { *out << c.label; }

class NetworkExchange : public ::testing::TestWithParam<SchemeCase> {};

// A block frame whose packed bytes include IAC (0xFF) and IAC SE.
const Bytes kRequest{0x02, '8', '5', 0xFF, 0xF0, 0xFF, 0x80, 0x03};
const Bytes kReply{0x02, 'W', 0xFF, 0xFF, 0xFA, 0x03};

TEST_P(NetworkExchange, CarriesEveryByteAndPurgesTheServerBeforeEachRequest) {
    const SchemeCase& c = GetParam();
    TerminalServerPeer peer(Answers::Agree, c.telnet);
    Hvx5170UtilAppCore app;
    ASSERT_EQ(app.OpenComPort(Url(c.scheme, peer.Port())), 0) << app.OpenFailureReason();
    const HvxTransport& transport = HvxRegisteredTransport();
    ASSERT_EQ(transport.context, &app);

    ASSERT_EQ(transport.transmit(&app, 0x60, kRequest.data(), static_cast<std::uint32_t>(kRequest.size())), HVX_OK);
    EXPECT_EQ(peer.Data(kRequest.size()), kRequest);
    EXPECT_EQ(peer.Purges(), c.telnet ? 1 : 0);
    if (!c.telnet) {
        EXPECT_EQ(peer.Wire(), kRequest);
    }

    peer.Send(kReply);
    Bytes reply(kReply.size());
    std::uint32_t received = 0;
    EXPECT_EQ(transport.receive(&app, 0x60, reply.data(), static_cast<std::uint32_t>(reply.size()), &received, 60000),
              HVX_OK);
    EXPECT_EQ(reply, kReply);
    EXPECT_FALSE(app.LineHungUp());
}

TEST_P(NetworkExchange, APeerThatClosesEndsTheWaitAndChoosingThePortAgainReconnects) {
    const SchemeCase& c = GetParam();
    TerminalServerPeer peer(Answers::Agree, c.telnet);
    Hvx5170UtilAppCore app;
    ASSERT_EQ(app.OpenComPort(Url(c.scheme, peer.Port())), 0) << app.OpenFailureReason();
    const HvxTransport& transport = HvxRegisteredTransport();
    // The peer answers the request with the start of a reply and hangs up.
    std::thread closer([&] {
        peer.Data(kRequest.size());
        peer.Send({0x02, 'r'});
        peer.Hangup();
    });
    EXPECT_EQ(transport.transmit(&app, 0x60, kRequest.data(), static_cast<std::uint32_t>(kRequest.size())), HVX_OK);
    // A deadline far beyond the test's time-out: only the hang-up can end the wait.
    Bytes reply(19);
    std::uint32_t received = 0;
    EXPECT_EQ(transport.receive(&app, 0x60, reply.data(), 19, &received, 600000), HVX_E_TIME_OUT);
    closer.join();
    EXPECT_EQ(received, 2u);   // what came before the close
    EXPECT_TRUE(app.LineHungUp());
    EXPECT_EQ(transport.transmit(&app, 0x60, kRequest.data(), static_cast<std::uint32_t>(kRequest.size())),
              HVX_E_TX_FAILED);

    ASSERT_EQ(app.OpenComPort(Url(c.scheme, peer.Port())), 0) << app.OpenFailureReason();
    EXPECT_FALSE(app.LineHungUp());
}

// A reply the server hands on a byte at a time wakes the receive once it
// could be whole: the socket holds input back until the data still expected
// could be there, and a following shorter reply, or a single byte, ends its
// own wait as soon as it has come, whatever the last reply left behind.
TEST_P(NetworkExchange, EachReceiveWaitsForItsOwnBytes) {
    const SchemeCase& c = GetParam();
    TerminalServerPeer peer(Answers::Agree, c.telnet);
    Hvx5170UtilAppCore app;
    ASSERT_EQ(app.OpenComPort(Url(c.scheme, peer.Port())), 0) << app.OpenFailureReason();
    const HvxTransport& transport = HvxRegisteredTransport();
    const int fd = app.m_line->Descriptor();
    const Bytes longReply{0x02, '6', '0', '0', '1', '0', '5', 'R', 0xFF, 0xFF, '0', '1', '4', '3', '2', 'F', '8', 0x03};
    for (const Bytes& reply : {longReply, kReply, Bytes{'x'}, longReply}) {
        std::thread server([&] {
            WaitFor(
                [&] {
                    int mark = 0;
                    socklen_t length = sizeof mark;
                    return getsockopt(fd, SOL_SOCKET, SO_RCVLOWAT, &mark, &length) == 0 &&
                           mark == static_cast<int>(reply.size());
                },
                "the receive to wait for its bytes");
            for (std::uint8_t byte : reply) peer.Send({byte});
        });
        Bytes buffer(reply.size());
        std::uint32_t received = 0;
        EXPECT_EQ(transport.receive(&app, 0x60, buffer.data(), static_cast<std::uint32_t>(buffer.size()),
                                    &received, 600000),
                  HVX_OK);
        server.join();
        EXPECT_EQ(buffer, reply);
    }
}

INSTANTIATE_TEST_SUITE_P(Schemes, NetworkExchange,
                         ::testing::Values(SchemeCase{"Raw", "tcp", false},
                                           SchemeCase{"Rfc2217", "rfc2217", true}),
                         [](const auto& info) { return std::string(info.param.label); });

struct FloodCase {
    const char* label;
    const char* scheme;
    bool telnet;
    Bytes pattern;
};

void PrintTo(const FloodCase& c, std::ostream* out) { *out << c.label; }

class NetworkFlood : public ::testing::TestWithParam<FloodCase> {};

// A server that never stops sending cannot hold a request back: the input
// waiting before it is read away for a bounded time, then the request goes.
// The flood ends when the request arrives, or after 20 s, which fails.
TEST_P(NetworkFlood, TheRequestStillGoesOutAndEachOptionIsRefusedOnce) {
    const FloodCase& c = GetParam();
    TerminalServerPeer peer(Answers::Agree, c.telnet);
    Hvx5170UtilAppCore app;
    ASSERT_EQ(app.OpenComPort(Url(c.scheme, peer.Port())), 0) << app.OpenFailureReason();
    const HvxTransport& transport = HvxRegisteredTransport();
    std::thread flood([&] { EXPECT_TRUE(peer.FloodUntilData(c.pattern, std::chrono::seconds(20))); });
    // The flood has begun once some of it is waiting here.
    pollfd waiting{.fd = app.m_line->Descriptor(), .events = POLLIN, .revents = 0};
    ASSERT_EQ(poll(&waiting, 1, 10000), 1);
    EXPECT_EQ(transport.transmit(&app, 0x60, kRequest.data(), static_cast<std::uint32_t>(kRequest.size())), HVX_OK);
    flood.join();
    Bytes reply(kReply.size());
    std::uint32_t received = 0;
    transport.receive(&app, 0x60, reply.data(), static_cast<std::uint32_t>(reply.size()), &received, 100);
    if (c.telnet) {
        // One WONT for every DO 99 the server repeated would be a packet each.
        const Bytes wire = peer.Wire();
        const Bytes wont{0xFF, 0xFC, 99};
        std::size_t refusals = 0;
        for (auto at = wire.begin(); (at = std::search(at, wire.end(), wont.begin(), wont.end())) != wire.end(); ++at) {
            ++refusals;
        }
        EXPECT_EQ(refusals, 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Servers, NetworkFlood,
    ::testing::Values(FloodCase{"RawData", "tcp", false, Bytes{'A'}},
                      FloodCase{"TelnetOptionRequests", "rfc2217", true, Bytes{'A', 0xFF, 0xFD, 99}}),
    [](const auto& info) { return std::string(info.param.label); });

// What the network did is told as such, never as the module's silence: the
// server's refusal on either scheme, every time (at the opening or, when it
// comes later than the opening looks, at the first exchange), its kick
// notice, its closing and a reset.
struct NetworkFaultCase {
    const char* label;
    const char* scheme;
    bool telnet;
    Answers answers;
    LineFault fault;
    // Also right when the opening saw nothing yet: a server that closed
    // before our request came answers the request with a reset, which may
    // overtake its closing.
    LineFault afterTheOpening = LineFault::None;
};

void PrintTo(const NetworkFaultCase& c, std::ostream* out) { *out << c.label; }

class NetworkFaultAtOpening : public ::testing::TestWithParam<NetworkFaultCase> {};

TEST_P(NetworkFaultAtOpening, IsToldEveryTime) {
    const NetworkFaultCase& c = GetParam();
    TerminalServerPeer peer(c.answers, c.telnet);
    for (int attempt = 0; attempt < 10; ++attempt) {
        Hvx5170UtilAppCore app;
        const bool opened = app.OpenComPort(Url(c.scheme, peer.Port())) == 0;
        if (opened) {
            // Opened before the server's words came: the first exchange hears them.
            const HvxTransport& transport = HvxRegisteredTransport();
            transport.transmit(&app, 0x60, kRequest.data(), static_cast<std::uint32_t>(kRequest.size()));
            Bytes reply(19);   // shorter than the server's words, which are no reply
            std::uint32_t received = 0;
            EXPECT_NE(transport.receive(&app, 0x60, reply.data(), 19, &received, 600000), HVX_OK);
        } else {
            EXPECT_NE(app.OpenFailureReason().find(LineFaultText(c.fault)), std::string::npos)
                << attempt << ": " << app.OpenFailureReason();
            if (AnotherClientHasTheDevice(c.fault)) {
                EXPECT_EQ(app.m_openErrno, EBUSY);
            }
        }
        if (opened && c.afterTheOpening != LineFault::None && app.m_lineFault == c.afterTheOpening) continue;
        EXPECT_EQ(app.m_lineFault, c.fault) << attempt << ": " << LineFaultText(app.m_lineFault);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Servers, NetworkFaultAtOpening,
    ::testing::Values(NetworkFaultCase{"RawRefused", "tcp", false, Answers::DeviceInUse, LineFault::DeviceHeld},
                      NetworkFaultCase{"TelnetRefused", "rfc2217", true, Answers::DeviceInUse, LineFault::DeviceHeld},
                      // Words that come only after the request, where a reply is awaited.
                      NetworkFaultCase{"RawRefusedLate", "tcp", false, Answers::DeviceInUseLate, LineFault::DeviceHeld},
                      NetworkFaultCase{"RawClosedAtOnce", "tcp", false, Answers::CloseAtOnce, LineFault::ServerClosed,
                                       LineFault::ConnectionReset}),
    [](const auto& info) { return std::string(info.param.label); });

class NetworkFaultDuringExchange : public ::testing::TestWithParam<SchemeCase> {};

TEST_P(NetworkFaultDuringExchange, NamesWhatTheServerDid) {
    const SchemeCase& c = GetParam();
    const std::string kick = "\r\nkicked off, new user is coming\r\n";
    struct Step {
        const char* label;
        std::function<void(TerminalServerPeer&)> act;
        LineFault fault;
    };
    const Step steps[] = {
        {"Kicked", [&](TerminalServerPeer& p) { p.Send(Bytes(kick.begin(), kick.end())); p.Hangup(); },
         LineFault::DeviceTaken},
        {"Closed", [](TerminalServerPeer& p) { p.Hangup(); }, LineFault::ServerClosed},
        {"Reset", [](TerminalServerPeer& p) { p.Reset(); }, LineFault::ConnectionReset},
    };
    for (const Step& step : steps) {
        TerminalServerPeer peer(Answers::Agree, c.telnet);
        Hvx5170UtilAppCore app;
        ASSERT_EQ(app.OpenComPort(Url(c.scheme, peer.Port())), 0) << app.OpenFailureReason();
        const HvxTransport& transport = HvxRegisteredTransport();
        ASSERT_EQ(transport.transmit(&app, 0x60, kRequest.data(), static_cast<std::uint32_t>(kRequest.size())), HVX_OK);
        peer.Data(kRequest.size());
        peer.Send({0x02, 'r'});   // the reply is cut short
        EXPECT_EQ(app.m_lineFault, LineFault::None) << step.label;
        step.act(peer);
        Bytes reply(64);   // longer than all the server says
        std::uint32_t received = 0;
        EXPECT_NE(transport.receive(&app, 0x60, reply.data(), 64, &received, 600000), HVX_OK) << step.label;
        EXPECT_EQ(app.m_lineFault, step.fault) << step.label << ": " << LineFaultText(app.m_lineFault);
    }
}

INSTANTIATE_TEST_SUITE_P(Schemes, NetworkFaultDuringExchange,
                         ::testing::Values(SchemeCase{"Raw", "tcp", false},
                                           SchemeCase{"Rfc2217", "rfc2217", true}),
                         [](const auto& info) { return std::string(info.param.label); });

// A server that holds every reply back (ser2net without nodelay on its
// accepter) is noticed once, with the option that is probably missing.
TEST(NetworkPace, ExchangesFarSlowerThanTheLineAreNoticedOnce) {
    TerminalServerPeer peer(Answers::Agree, false);
    Hvx5170UtilAppCore app;
    ASSERT_EQ(app.OpenComPort(Url("tcp", peer.Port())), 0) << app.OpenFailureReason();
    const HvxTransport& transport = HvxRegisteredTransport();
    std::size_t sent = 0;
    for (int exchange = 0; exchange < ExchangePace::kLookedAt; ++exchange) {
        EXPECT_TRUE(app.m_lineNotice.empty()) << exchange;
        ASSERT_EQ(transport.transmit(&app, 0x60, kRequest.data(), static_cast<std::uint32_t>(kRequest.size())), HVX_OK);
        sent += kRequest.size();
        peer.Data(sent);
        // Held back well beyond what the bytes need on the line.
        std::this_thread::sleep_for(2 * ExchangePace::kSlowBy);
        peer.Send(kReply);
        Bytes reply(kReply.size());
        std::uint32_t received = 0;
        ASSERT_EQ(transport.receive(&app, 0x60, reply.data(), static_cast<std::uint32_t>(reply.size()), &received, 60000), HVX_OK);
    }
    EXPECT_NE(app.m_lineNotice.find("nodelay"), std::string::npos) << app.m_lineNotice;
}

}  // namespace
