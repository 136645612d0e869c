// Sending and receiving over a real pseudo-terminal, the test playing the module.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "session/hvx_app_core.h"
#include "serial/line_io.h"
#include "tests/serial/pty_peer.h"

namespace {

using Clock = std::chrono::steady_clock;

// Longer than the CTest time-out of these tests: a receive that waits out such
// a deadline instead of ending when it should fails the test.
constexpr std::uint32_t kDeadlineBeyondTestTimeout = 600'000;

// A 19-character reply, as to a read of a 4-byte setting.
const Bytes kReply = BytesOf("\x02" "600105R00001432F8\x03");

Bytes Pattern(std::size_t count) {
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>('A' + i % 26);
    return bytes;
}

class PortFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(app.OpenComPort(peer.slaveName()), 0) << strerror(app.m_openErrno);
    }
    // Puts bytes from the module into the port's input before the test reads.
    void Deliver(const Bytes& bytes) {
        if (bytes.empty()) return;
        peer.Write(bytes);
        WaitForPendingInput(app.m_line->Descriptor(), static_cast<int>(bytes.size()));
    }
    HvxResult Receive(Bytes& buffer, std::uint32_t* received, std::uint32_t timeoutMs) {
        return ComPortReceive(&app, 0x60, buffer.data(), static_cast<std::uint32_t>(buffer.size()),
                              received, timeoutMs);
    }
    PtyPeer peer;
    Hvx5170UtilAppCore app;
};

struct ReceiveCase {
    const char* label;
    std::size_t arrived;   // bytes waiting before the call
    std::uint32_t asked;
    std::uint32_t timeoutMs;
    HvxResult expectedResult;
    std::uint32_t expectedReceived;
};

void PrintTo(const ReceiveCase& c, std::ostream* out) { *out << c.label; }

class ReceiveTest : public PortFixture, public ::testing::WithParamInterface<ReceiveCase> {};

TEST_P(ReceiveTest, GivesResultCountAndBytes) {
    const ReceiveCase& c = GetParam();
    const Bytes sent = Pattern(c.arrived);
    Deliver(sent);

    Bytes buffer(c.asked, 0xEE);
    std::uint32_t received = 12345;
    const auto start = Clock::now();
    EXPECT_EQ(Receive(buffer, &received, c.timeoutMs), c.expectedResult);
    const auto waited = Clock::now() - start;

    EXPECT_EQ(received, c.expectedReceived);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + received),
              Bytes(sent.begin(), sent.begin() + received));
    if (c.expectedResult != HVX_OK) {
        EXPECT_GE(waited, std::chrono::milliseconds(c.timeoutMs));
    }

    // Bytes beyond those asked for stay for the next call.
    Bytes rest(64);
    std::uint32_t restReceived = 0;
    Receive(rest, &restReceived, 0);
    EXPECT_EQ(restReceived, c.arrived - received);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReceiveTest,
    ::testing::Values(
        ReceiveCase{"AllAtOnce", 19, 19, kDeadlineBeyondTestTimeout, HVX_OK, 19},
        ReceiveCase{"MoreThanAsked", 25, 19, kDeadlineBeyondTestTimeout, HVX_OK, 19},
        ReceiveCase{"SomeByTheDeadline", 11, 19, 300, HVX_E_TIME_OUT, 11},
        ReceiveCase{"NoneByTheDeadline", 0, 19, 300, HVX_E_RX_FAILED, 0},
        ReceiveCase{"TimeoutZeroAll", 19, 19, 0, HVX_OK, 19},
        ReceiveCase{"TimeoutZeroSome", 5, 19, 0, HVX_E_TIME_OUT, 5},
        ReceiveCase{"TimeoutZeroNone", 0, 19, 0, HVX_E_RX_FAILED, 0}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(PortFixture, ReceiveCollectsAReplySplitOverSeveralWrites) {
    const Bytes first(kReply.begin(), kReply.begin() + 7);
    const Bytes second(kReply.begin() + 7, kReply.begin() + 15);
    const Bytes third(kReply.begin() + 15, kReply.end());
    Deliver(first);
    std::thread module([&] {
        WaitUntilInputTaken(app.m_line->Descriptor());   // the first part has been read
        peer.Write(second);
        // A gap the receive must wait through, as between a module's bursts;
        // whether it takes the second part before the third comes is its own
        // choice, so no event of it can be waited for here.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        peer.Write(third);
    });
    Bytes buffer(kReply.size());
    std::uint32_t received = 0;
    EXPECT_EQ(Receive(buffer, &received, kDeadlineBeyondTestTimeout), HVX_OK);
    module.join();
    EXPECT_EQ(received, kReply.size());
    EXPECT_EQ(buffer, kReply);
}

// Characters that come while the receive waits, fewer than it asked for:
// however the line is told to hold its input back, the wait ends at its
// deadline with what came.
TEST_F(PortFixture, ReceiveEndsAtTheDeadlineWithWhatCameWhileWaiting) {
    const Bytes part(kReply.begin(), kReply.begin() + 5);
    std::thread module([&] { peer.Write(part); });
    Bytes buffer(kReply.size());
    std::uint32_t received = 0;
    const auto start = Clock::now();
    EXPECT_EQ(Receive(buffer, &received, 300), HVX_E_TIME_OUT);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(300));
    module.join();
    EXPECT_EQ(received, part.size());
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + received), part);
}

// The whole reply written while the receive waits: the wait ends with it.
TEST_F(PortFixture, ReceiveEndsWithAReplyThatComesWhileWaiting) {
    std::thread module([&] { peer.Write(kReply); });
    Bytes buffer(kReply.size());
    std::uint32_t received = 0;
    EXPECT_EQ(Receive(buffer, &received, kDeadlineBeyondTestTimeout), HVX_OK);
    module.join();
    EXPECT_EQ(buffer, kReply);
}

// The reply comes a character at a time while the receive waits, as from a
// module: the tty holds them back until the whole reply waits, and a
// following shorter reply, or a single character, ends its own wait as soon
// as it has come, whatever the last reply's length left behind.
TEST_F(PortFixture, EachReceiveWaitsForItsOwnCharacters) {
    const Bytes shortReply = BytesOf("\x02" "600105E8F\x03");
    for (const Bytes& reply : {kReply, shortReply, BytesOf("x"), kReply}) {
        std::thread module([&] {
            WaitForWakeAt(peer.master(), reply.size() > 1 ? static_cast<int>(reply.size()) : 0);
            for (std::uint8_t byte : reply) peer.Write({byte});
        });
        Bytes buffer(reply.size());
        std::uint32_t received = 0;
        EXPECT_EQ(Receive(buffer, &received, kDeadlineBeyondTestTimeout), HVX_OK);
        module.join();
        EXPECT_EQ(buffer, reply);
    }
}

struct HangUpCase {
    const char* label;
    std::size_t arrivedBefore;
    HvxResult expectedResult;
};

void PrintTo(const HangUpCase& c, std::ostream* out) { *out << c.label; }

class HangUpTest : public PortFixture, public ::testing::WithParamInterface<HangUpCase> {};

// An unplugged adapter hangs the line up; the wait ends then, with what came.
TEST_P(HangUpTest, EndsTheWaitWithWhatArrived) {
    const HangUpCase& c = GetParam();
    const Bytes part(kReply.begin(), kReply.begin() + static_cast<long>(c.arrivedBefore));
    Deliver(part);
    std::thread module([&] {
        WaitUntilInputTaken(app.m_line->Descriptor());
        peer.HangUp();
    });
    Bytes buffer(kReply.size());
    std::uint32_t received = 0;
    EXPECT_EQ(Receive(buffer, &received, kDeadlineBeyondTestTimeout), c.expectedResult);
    module.join();
    EXPECT_EQ(received, part.size());
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + received), part);
}

INSTANTIATE_TEST_SUITE_P(MidReply, HangUpTest,
                         ::testing::Values(HangUpCase{"AfterElevenBytes", 11, HVX_E_TIME_OUT},
                                           HangUpCase{"BeforeAnyByte", 0, HVX_E_RX_FAILED}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(PortFixture, SendDiscardsStaleInputBeforeTheRequest) {
    Deliver(BytesOf("late reply to the last request"));
    const Bytes request = BytesOf("\x02" "600105r62\x03");
    ASSERT_EQ(ComPortSend(&app, 0x60, request.data(), static_cast<std::uint32_t>(request.size())),
              HVX_OK);
    EXPECT_EQ(peer.Read(request.size()), request);

    Deliver(kReply);
    Bytes buffer(kReply.size());
    std::uint32_t received = 0;
    EXPECT_EQ(Receive(buffer, &received, kDeadlineBeyondTestTimeout), HVX_OK);
    EXPECT_EQ(buffer, kReply);
}

// Output held back (as by flow control) never drains: the send must give up.
TEST_F(PortFixture, SendThatCannotGoOutInTimeFails) {
    ASSERT_EQ(tcflow(app.m_line->Descriptor(), TCOOFF), 0);
    const Bytes request = BytesOf("\x02" "600105r62\x03");
    const auto start = Clock::now();
    EXPECT_EQ(ComPortSend(&app, 0x60, request.data(), static_cast<std::uint32_t>(request.size())),
              HVX_E_TX_FAILED);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(10 * request.size() + 1));
}

class ClosedPortSend : public ::testing::TestWithParam<bool> {};

TEST_P(ClosedPortSend, FailsWithoutAPort) {
    const bool openedBefore = GetParam();
    PtyPeer peer;
    Hvx5170UtilAppCore app;
    if (openedBefore) {
        ASSERT_EQ(app.OpenComPort(peer.slaveName()), 0);
        app.CloseComPort();
    }
    const Bytes request = BytesOf("\x02" "600105r62\x03");
    EXPECT_EQ(ComPortSend(&app, 0x60, request.data(), static_cast<std::uint32_t>(request.size())),
              HVX_E_TX_FAILED);
}

INSTANTIATE_TEST_SUITE_P(NeverOrNoLonger, ClosedPortSend, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Closed" : "NeverOpened"; });

TEST(ComPortDelay, LastsAtLeastWhatItIsAsked) {
    const auto start = Clock::now();
    EXPECT_EQ(ComPortDelay(nullptr, 25), 0);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(25));
}

}  // namespace

namespace {

// A line that always has more to read: a pipe that stays readable and a read
// that never runs dry, until ten seconds have passed.
struct EndlessLine {
    int fds[2] = {-1, -1};
    std::chrono::steady_clock::time_point dryAt = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool ranDry = false;

    static ssize_t Read(void* context, std::uint8_t* buffer, std::size_t count) {
        auto* line = static_cast<EndlessLine*>(context);
        if (std::chrono::steady_clock::now() >= line->dryAt) {
            line->ranDry = true;
            errno = EAGAIN;
            return -1;
        }
        std::fill_n(buffer, count, std::uint8_t{'A'});
        return static_cast<ssize_t>(count);
    }
};

// A peer that keeps sending must not hold the next request back: reading
// away what waits before it ends after its budget, not when the peer stops.
TEST(DiscardWaitingInput, EndsAfterItsBudgetOnALineThatNeverStops) {
    EndlessLine endless;
    ASSERT_EQ(pipe(endless.fds), 0);
    ASSERT_EQ(write(endless.fds[1], "x", 1), 1);
    const LineAccess line{.fd = endless.fds[0], .context = &endless, .read = EndlessLine::Read, .write = nullptr};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(DiscardWaitingInput(line, 200));
    EXPECT_FALSE(endless.ranDry);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    close(endless.fds[0]);
    close(endless.fds[1]);
}

}  // namespace
