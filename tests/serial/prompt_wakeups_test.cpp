// The timer slack and time slice of the thread that has a port open.
#include <sys/prctl.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "session/hvx_app_core.h"
#include "tests/serial/pty_peer.h"

namespace {

// A slack no default gives, so that "as it was" is told from a reset.
constexpr int kFoundSlackNs = 70'000;

int TimerSlack() { return prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0); }

std::uint64_t TimeSlice() { return ThreadTimeSliceNs(); }

// Runs body on a thread of its own, whose slack and slice the test may change.
void OnFreshThread(const std::function<void()>& body) {
    std::thread thread([&] {
        ASSERT_EQ(prctl(PR_SET_TIMERSLACK, kFoundSlackNs, 0, 0, 0), 0);
        body();
    });
    thread.join();
}

struct Step {
    int port;      // which of two ports
    bool open;     // opened, else closed
    bool heldAfter;
};

struct WakeupCase {
    const char* label;
    std::vector<Step> steps;
};

void PrintTo(const WakeupCase& c, std::ostream* out) { *out << c.label; }

class PromptWakeupsTest : public ::testing::TestWithParam<WakeupCase> {};

TEST_P(PromptWakeupsTest, HeldExactlyWhileAPortIsOpen) {
    OnFreshThread([] {
        const std::uint64_t foundSlice = TimeSlice();
        PtyPeer peers[2];
        Hvx5170UtilAppCore apps[2];
        for (const Step& step : GetParam().steps) {
            if (step.open) {
                ASSERT_EQ(apps[step.port].OpenComPort(peers[step.port].slaveName()), 0);
            } else {
                apps[step.port].CloseComPort();
            }
            EXPECT_EQ(TimerSlack(), step.heldAfter ? 1000 : kFoundSlackNs);
            if (!step.heldAfter) {
                EXPECT_EQ(TimeSlice(), foundSlice);
            }
        }
    });
}

INSTANTIATE_TEST_SUITE_P(
    Ports, PromptWakeupsTest,
    ::testing::Values(
        WakeupCase{"OneOpenedAndClosed", {{0, true, true}, {0, false, false}}},
        WakeupCase{"TwoOpenUntilTheLastCloses",
                   {{0, true, true}, {1, true, true}, {0, false, true}, {1, false, false}}},
        WakeupCase{"ReopenedInPlace", {{0, true, true}, {0, true, true}, {0, false, false}}},
        WakeupCase{"ClosedTwice", {{0, true, true}, {0, false, false}, {0, false, false}}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(PromptWakeups, NoneForAPortThatDoesNotOpen) {
    OnFreshThread([] {
        Hvx5170UtilAppCore app;
        EXPECT_NE(app.OpenComPort(L"/dev/no-such-port"), 0);
        EXPECT_EQ(TimerSlack(), kFoundSlackNs);
    });
}

TEST(PromptWakeups, GoWithAnAppClosedByItsEnd) {
    OnFreshThread([] {
        PtyPeer peer;
        {
            Hvx5170UtilAppCore app;
            ASSERT_EQ(app.OpenComPort(peer.slaveName()), 0);
        }
        EXPECT_EQ(TimerSlack(), kFoundSlackNs);
    });
}

// Where the kernel sets time slices for ordinary threads (6.12 and later), an
// open port's thread runs with the short one.
TEST(PromptWakeups, ShortTimeSliceWhileOpen) {
    OnFreshThread([] {
        if (!SetThreadTimeSliceNs(200'000) || TimeSlice() != 200'000) {
            GTEST_SKIP() << "this kernel sets no time slice for ordinary threads";
        }
        PtyPeer peer;
        Hvx5170UtilAppCore app;
        ASSERT_EQ(app.OpenComPort(peer.slaveName()), 0);
        EXPECT_EQ(TimeSlice(), kPromptTimeSliceNs);
        app.CloseComPort();
        EXPECT_EQ(TimeSlice(), 200'000u);
    });
}

}  // namespace
