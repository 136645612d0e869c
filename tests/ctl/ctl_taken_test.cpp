// A monitor whose device another client of the terminal server takes (the
// server's kick notice) does not take it back by itself, since the taker may
// be upgrading the module: the plain monitor ends with the fault, the live
// one waits for its key.
#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include "tests/ctl/ctl_fixture.h"
#include "tests/ctl/terminal.h"
#include "tests/support/kicking_server.h"

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

constexpr const char* kTaken = "another client of the terminal server took the device";

TEST_F(CtlTest, MonitorWhoseDeviceIsTakenEndsWithTheFaultWithoutTakingItBack) {
    Simulator sim(Dir());
    KickingServer server(sim.Link());
    ChildProcess monitor(CtlCommand({"--port", server.Url(), "monitor", "--interval", "50"}),
                         CtlEnvironment(ConfigHome()));
    for (int line = 0; line < 3; ++line) {   // the two header lines, then a reading
        ASSERT_TRUE(monitor.ReadLine().has_value()) << monitor.OutputSoFar();
    }
    server.Kick();
    // The run ends by itself; one that goes on is ended for the verdict.
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < bound && monitor.ReadLine(std::chrono::seconds(20))) {
    }
    monitor.Signal(SIGTERM);
    const ProcessResult run = monitor.Finish();
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_TRUE(Contains(run.err, std::string("line lost: ") + kTaken + "; it is not taken back")) << run.err;
    EXPECT_FALSE(Contains(run.err, "line back")) << run.err;
    EXPECT_EQ(server.Clients(), 1) << "the monitor came back for the device";
}

TEST_F(CtlTest, LiveMonitorWhoseDeviceIsTakenWaitsForItsKeyToTakeItBack) {
    Simulator sim(Dir());
    KickingServer server(sim.Link());
    TerminalProcess live(CtlCommand({"--port", server.Url(), "monitor", "--live", "--interval", "50"}),
                         CtlEnvironment(ConfigHome()));
    ASSERT_TRUE(live.WaitFor("readings/s")) << live.Output();
    server.Kick();
    ASSERT_TRUE(live.WaitFor("press r to take it back, q to quit")) << live.Output();
    EXPECT_TRUE(Contains(live.Output(), kTaken)) << live.Output();
    EXPECT_EQ(server.Clients(), 1);

    live.Type("r");
    ASSERT_TRUE(live.WaitFor("line back")) << live.Output();
    EXPECT_EQ(server.Clients(), 2);
    live.Type("q");
    EXPECT_EQ(live.Finish(), 1) << "a reading failed" << live.Output();
}

}  // namespace
