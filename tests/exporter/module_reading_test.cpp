// One reading of a module behind a terminal server played by the test: a
// server that turns us away because another client has the device makes the
// module busy, whether it says so at the opening or only once a request has
// gone out; a server that just closes makes a failed reading.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/serial/terminal_server_peer.h"
#include "tools/exporter/module_reading.h"

namespace {

using Answers = TerminalServerPeer::Answers;

struct ServerCase {
    const char* name;
    Answers answers;
    bool busy;
    std::optional<HvxResult> failure;
};

class ModuleReadingBehindServer : public ::testing::TestWithParam<ServerCase> {};

TEST_P(ModuleReadingBehindServer, TellsABusyDeviceFromAFailedReading) {
    TerminalServerPeer server(GetParam().answers, false);
    const std::string url = "tcp://127.0.0.1:" + std::to_string(server.Port());
    ModuleLine line({url.begin(), url.end()});
    const ModuleReading reading = line.Read();
    EXPECT_FALSE(reading.up);
    EXPECT_EQ(reading.portBusy, GetParam().busy);
    EXPECT_EQ(reading.failure, GetParam().failure);
    EXPECT_TRUE(reading.samples.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Servers, ModuleReadingBehindServer,
    ::testing::Values(ServerCase{"RefusesAtTheOpening", Answers::DeviceInUse, true, std::nullopt},
                      ServerCase{"RefusesAtTheFirstRequest", Answers::DeviceInUseLate, true, std::nullopt},
                      ServerCase{"ClosesWithoutAWord", Answers::CloseAtOnce, false, HVX_E_PORT_CLOSED}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
