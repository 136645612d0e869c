// One reading of a module behind a terminal server played by the test: a
// server that turns us away because another client has the device makes the
// module busy, whether it says so at the opening or only once a request has
// gone out; a server that just closes makes a failed reading.
#include <gtest/gtest.h>

#include <string>

#include "tests/serial/terminal_server_peer.h"
#include "tools/exporter/module_reading.h"

namespace {

using Answers = TerminalServerPeer::Answers;

struct ServerCase {
    const char* name;
    const char* host;   // as the port names the server: by number or by name
    Answers answers;
    bool busy;
    bool failed;   // a counted failure (its code depends on when the closing comes)
};

class ModuleReadingBehindServer : public ::testing::TestWithParam<ServerCase> {};

TEST_P(ModuleReadingBehindServer, TellsABusyDeviceFromAFailedReading) {
    TerminalServerPeer server(GetParam().answers, false);
    const std::string url = "tcp://" + std::string(GetParam().host) + ":" + std::to_string(server.Port());
    ModuleLine line({url.begin(), url.end()});
    const ModuleReading reading = line.Read();
    EXPECT_FALSE(reading.up);
    EXPECT_EQ(reading.portBusy, GetParam().busy);
    EXPECT_EQ(reading.failure.has_value(), GetParam().failed);
    EXPECT_TRUE(reading.samples.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Servers, ModuleReadingBehindServer,
    ::testing::Values(ServerCase{"RefusesAtTheOpening", "127.0.0.1", Answers::DeviceInUse, true, false},
                      ServerCase{"RefusesAtTheFirstRequest", "127.0.0.1", Answers::DeviceInUseLate, true, false},
                      ServerCase{"RefusesAServerNamedByName", "localhost", Answers::DeviceInUseLate, true, false},
                      ServerCase{"ClosesWithoutAWord", "127.0.0.1", Answers::CloseAtOnce, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
