// A module behind Debian's ser2net, reached as tcp:// and rfc2217://: the
// command-line tool shows, sets, stores and upgrades as on the pty itself;
// line faults end as on a local line and the next request gets its own
// answer; a server that goes away in the middle of a read ends it at once,
// and choosing the port again after its restart reconnects.
#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "panels/panel_flows.h"
#include "protocol/hvx_handler.h"
#include "serial/network/network_line.h"
#include "session/hvx_app_core.h"
#include "tests/reliability/connected_line.h"
#include "tests/reliability/line_view.h"
#include "tests/reliability/processes.h"
#include "tests/support/firmware_image.h"
#include "tests/support/terminal_server.h"

namespace {

namespace fs = std::filesystem;

enum class Accepter { Raw, Rfc2217 };

const char* AccepterName(Accepter accepter) { return accepter == Accepter::Raw ? "Raw" : "Rfc2217"; }

std::wstring UrlOf(const Ser2netProgram& server, Accepter accepter) {
    return accepter == Accepter::Raw ? server.RawUrl() : server.TelnetUrl();
}

std::string Utf8(const std::wstring& text) { return {text.begin(), text.end()}; }

std::string AccepterCaseName(const ::testing::TestParamInfo<Accepter>& info) {
    return AccepterName(info.param);
}

class CtlThroughTerminalServer : public ::testing::TestWithParam<Accepter> {};

TEST_P(CtlThroughTerminalServer, ShowsSetsAndStoresAsOnThePty) {
    ScratchDir dir;
    SimProgram sim(dir.Path(), {"--state", (dir.Path() / "flash").string()});
    Ser2netProgram server(dir.Path(), sim.Link());
    const std::string url = Utf8(UrlOf(server, GetParam()));

    const ProcessResult direct = RunCtl({"--port", sim.Link(), "show"}, dir.Path());
    const ProcessResult remote = RunCtl({"--port", url, "show"}, dir.Path());
    ASSERT_EQ(direct.exitCode, 0) << direct.err;
    EXPECT_EQ(remote.exitCode, 0) << remote.err << sim.Log();
    EXPECT_EQ(remote.out, direct.out);

    const ProcessResult set = RunCtl({"--port", url, "set", "0x90", "10", "2"}, dir.Path());
    EXPECT_EQ(set.exitCode, 0) << set.err;
    const ProcessResult readBack = RunCtl({"--port", url, "get", "0x90", "10"}, dir.Path());
    EXPECT_EQ(readBack.exitCode, 0) << readBack.err;
    // ser2net closes its side of the line a moment after its client has gone.
    ASSERT_TRUE(server.WaitForRelease(sim.Link())) << "ser2net still holds the line";
    const ProcessResult onThePty = RunCtl({"--port", sim.Link(), "get", "0x90", "10"}, dir.Path());
    EXPECT_EQ(readBack.out, onThePty.out) << onThePty.err;
    EXPECT_NE(readBack.out.find('2'), std::string::npos) << readBack.out;

    const ProcessResult store = RunCtl({"--port", url, "store"}, dir.Path());
    EXPECT_EQ(store.exitCode, 0) << store.err;
    EXPECT_TRUE(fs::exists(dir.Path() / "flash")) << sim.Log();
}

INSTANTIATE_TEST_SUITE_P(Accepters, CtlThroughTerminalServer,
                         ::testing::Values(Accepter::Raw, Accepter::Rfc2217), AccepterCaseName);

struct Family {
    const char* name;
    std::vector<std::string> options;
};

void PrintTo(const Family& family, std::ostream* out) { *out << family.name; }

const Family kFamilies[] = {
    {"Hvx5130", {"--type", "5130", "--firmware", "123"}},
    {"Hvx5170", {"--type", "5170", "--erase-ms", "0"}},
    {"Hvx5150", {"--type", "5150"}},
};

class UpgradeThroughTerminalServer : public ::testing::TestWithParam<std::tuple<Family, Accepter>> {};

TEST_P(UpgradeThroughTerminalServer, LeavesTheImageIntact) {
    const auto& [family, accepter] = GetParam();
    ScratchDir dir;
    const fs::path firmware = dir.Path() / "firmware.hvx";
    const fs::path imageOut = dir.Path() / "image.out";
    // Three parts, the last one short; every byte value, IAC among them.
    WriteImage(firmware, 2 * kHvxPartSize + 300);
    std::vector<std::string> options = family.options;
    options.insert(options.end(), {"--image-out", imageOut.string()});
    SimProgram sim(dir.Path(), options);
    Ser2netProgram server(dir.Path(), sim.Link());

    const ProcessResult run = RunCtl({"--port", Utf8(UrlOf(server, accepter)), "upgrade", firmware.string()}, dir.Path());
    EXPECT_EQ(run.exitCode, 0) << run.err << sim.Log();
    EXPECT_EQ(FileBytes(imageOut), FileBytes(firmware));
}

INSTANTIATE_TEST_SUITE_P(Families, UpgradeThroughTerminalServer,
                         ::testing::Combine(::testing::ValuesIn(kFamilies),
                                            ::testing::Values(Accepter::Raw, Accepter::Rfc2217)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    AccepterName(std::get<1>(info.param));
                         });

struct Fault {
    const char* name;
    const char* option;   // on the first request, a read of the module type
    HvxResult expected;
};

void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.name; }

const Fault kFaults[] = {
    {"NoReply", "no-reply@1", HVX_E_RX_FAILED},
    {"Checksum", "checksum@1", HVX_E_INCORRECT_CHECKSUM},
    {"Late", "late@1", HVX_E_RX_FAILED},
};

class FaultThroughTerminalServer : public ::testing::TestWithParam<std::tuple<Fault, Accepter>> {};

TEST_P(FaultThroughTerminalServer, GivesItsResultAndTheNextRequestItsOwnAnswer) {
    const auto& [fault, accepter] = GetParam();
    constexpr std::uint32_t kSerialNumber = 7654321;
    ScratchDir dir;
    SimProgram sim(dir.Path(), {"--serial", std::to_string(kSerialNumber), "--fault", fault.option});
    Ser2netProgram server(dir.Path(), sim.Link());
    Hvx5170UtilAppCore app;
    ASSERT_EQ(app.OpenComPort(UrlOf(server, accepter)), 0) << app.OpenFailureReason();

    std::uint32_t type = 0;
    EXPECT_EQ(HvxGetSetting(0x01, 5, &type), fault.expected) << sim.Log();
    std::uint32_t serial = 0;
    EXPECT_EQ(HvxGetSetting(0x01, 4, &serial), HVX_OK) << sim.Log();
    EXPECT_EQ(serial, kSerialNumber);
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultThroughTerminalServer,
                         ::testing::Combine(::testing::ValuesIn(kFaults),
                                            ::testing::Values(Accepter::Raw, Accepter::Rfc2217)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    AccepterName(std::get<1>(info.param));
                         });

double ThreadProcessorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

class ServerRestart : public ::testing::TestWithParam<Accepter> {};

TEST_P(ServerRestart, EndsTheReadWithoutSpinningAndChoosingThePortAgainReconnects) {
    ScratchDir dir;
    // The first request, a factory read, waits up to 5 s for its reply, which never comes.
    SimProgram sim(dir.Path(), {"--fault", "no-reply@1"});
    Ser2netProgram server(dir.Path(), sim.Link());
    Hvx5170UtilAppCore app;
    LineView view;
    view.portBox = UrlOf(server, GetParam());
    app.m_portName = view.portBox;   // the port in use
    ASSERT_EQ(app.OpenComPort(view.portBox), 0) << app.OpenFailureReason();

    // The server goes once the request has reached the module, while the
    // read waits for the reply.
    std::thread stopper([&] {
        sim.WaitForRequest();
        server.Stop();
    });
    const double processorBefore = ThreadProcessorSeconds();
    const auto start = std::chrono::steady_clock::now();
    std::uint32_t value = 0;
    const HvxResult result = HvxGetSetting(0x7F, 1, &value);
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double processor = ThreadProcessorSeconds() - processorBefore;
    stopper.join();
    EXPECT_EQ(result, HVX_E_RX_FAILED) << HvxResultName(result);
    // The wait ended with the connection, before the reply's deadline, and it
    // waited in the kernel.
    EXPECT_LT(waited, HvxFindCategory(0x7F)->replyTimeoutMs / 1000.0);
    EXPECT_LT(processor, 0.5 * waited + 0.05) << processor << " s of processor in " << waited << " s";
    EXPECT_TRUE(app.LineHungUp());
    EXPECT_EQ(app.m_lineFault, LineFault::ServerClosed) << LineFaultText(app.m_lineFault);

    server.Start();
    OpenSelectedPort(app, view, false);   // the same port chosen again
    EXPECT_EQ(view.texts[1001], L"OK") << app.OpenFailureReason() << "\n" << sim.Log();
    std::uint32_t type = 0;
    EXPECT_EQ(HvxGetSetting(0x01, 5, &type), HVX_OK);
    EXPECT_EQ(type, 5170u);
}

INSTANTIATE_TEST_SUITE_P(Accepters, ServerRestart, ::testing::Values(Accepter::Raw, Accepter::Rfc2217),
                         AccepterCaseName);

Accepter Other(Accepter accepter) { return accepter == Accepter::Raw ? Accepter::Rfc2217 : Accepter::Raw; }

// Two clients of one device: the second is told, on either scheme and every
// time, that another client of the terminal server holds it, never that the
// module is silent; the tool says so too.
class DeviceHeldThroughTerminalServer : public ::testing::TestWithParam<Accepter> {};

TEST_P(DeviceHeldThroughTerminalServer, TheSecondClientIsToldAnotherClientHoldsIt) {
    ScratchDir dir;
    SimProgram sim(dir.Path(), {});
    Ser2netProgram server(dir.Path(), sim.Link());
    Hvx5170UtilAppCore holder;
    ASSERT_EQ(holder.OpenComPort(UrlOf(server, Other(GetParam()))), 0) << holder.OpenFailureReason();
    std::uint32_t type = 0;
    ASSERT_EQ(HvxGetSetting(0x01, 5, &type), HVX_OK);

    for (int attempt = 0; attempt < 5; ++attempt) {
        Hvx5170UtilAppCore second;
        if (second.OpenComPort(UrlOf(server, GetParam())) == 0) {
            EXPECT_NE(HvxGetSetting(0x01, 5, &type), HVX_OK);   // heard at the first exchange
        } else {
            EXPECT_NE(second.OpenFailureReason().find("in use by another client of the terminal server"),
                      std::string::npos)
                << second.OpenFailureReason();
        }
        EXPECT_EQ(second.m_lineFault, LineFault::DeviceHeld) << attempt << ": " << LineFaultText(second.m_lineFault);
    }
    for (const std::vector<std::string>& command : {std::vector<std::string>{"get", "1", "5"}, {"show"}}) {
        std::vector<std::string> args{"--port", Utf8(UrlOf(server, GetParam()))};
        args.insert(args.end(), command.begin(), command.end());
        const ProcessResult run = RunCtl(args, dir.Path());
        EXPECT_EQ(run.exitCode, 1) << command[0];
        EXPECT_NE(run.err.find("in use by another client of the terminal server"), std::string::npos)
            << command[0] << "\n" << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Accepters, DeviceHeldThroughTerminalServer,
                         ::testing::Values(Accepter::Raw, Accepter::Rfc2217), AccepterCaseName);

// With the recommended configuration (kickolduser: false) a second client
// of the same accepter is turned away and the holder keeps its line.
class DeviceKeptThroughTerminalServer : public ::testing::TestWithParam<Accepter> {};

TEST_P(DeviceKeptThroughTerminalServer, TheNewcomerIsTurnedAwayAndTheHolderGoesOn) {
    ScratchDir dir;
    SimProgram sim(dir.Path(), {});
    Ser2netProgram server(dir.Path(), sim.Link(), OldUser::Kept);
    Hvx5170UtilAppCore holder;
    ASSERT_EQ(holder.OpenComPort(UrlOf(server, GetParam())), 0) << holder.OpenFailureReason();
    std::uint32_t type = 0;
    ASSERT_EQ(HvxGetSetting(0x01, 5, &type), HVX_OK);

    {
        Hvx5170UtilAppCore newcomer;
        if (newcomer.OpenComPort(UrlOf(server, GetParam())) == 0) {
            EXPECT_NE(HvxGetSetting(0x01, 5, &type), HVX_OK);   // heard at the first exchange
        }
        EXPECT_EQ(newcomer.m_lineFault, LineFault::DeviceHeld) << LineFaultText(newcomer.m_lineFault);
    }
    HvxRegisterTransport(HvxTransport{.transmit = ComPortSend,
                                      .receive = ComPortReceive,
                                      .delay = ComPortDelay,
                                      .yieldHook = MessagePumpCallback,
                                      .context = &holder});
    type = 0;
    EXPECT_EQ(HvxGetSetting(0x01, 5, &type), HVX_OK) << sim.Log();
    EXPECT_EQ(type, 5170u);
    EXPECT_EQ(holder.m_lineFault, LineFault::None) << LineFaultText(holder.m_lineFault);
}

INSTANTIATE_TEST_SUITE_P(Accepters, DeviceKeptThroughTerminalServer,
                         ::testing::Values(Accepter::Raw, Accepter::Rfc2217), AccepterCaseName);

// With the recommended configuration an upgrade and a monitor on the same
// ser2net port leave each other alone: the upgrade, holding the device, goes
// on to its end, byte for byte, while the monitor is told that another client
// holds the device and tries again only after the long wait.
class UpgradeBesideMonitor : public ::testing::TestWithParam<Accepter> {};

TEST_P(UpgradeBesideMonitor, TheUpgradeEndsWholeAndTheMonitorIsToldTheDeviceIsHeld) {
    constexpr std::size_t kParts = 64;
    ScratchDir dir;
    const fs::path firmware = dir.Path() / "firmware.hvx";
    const fs::path received = dir.Path() / "received";
    const std::string image = WriteImage(firmware, kParts * 1024);
    // Paced at the line's real speed, so that the upload lasts a few seconds.
    SimProgram sim(dir.Path(), {"--mode", "1", "--baud", "256000", "--image-out", received.string()});
    Ser2netProgram server(dir.Path(), sim.Link(), OldUser::Kept);
    const std::string url = Utf8(UrlOf(server, GetParam()));

    CtlProgram upgrade({"--port", url, "upgrade", firmware.string()}, dir.Path(), {}, true);
    ASSERT_TRUE(upgrade.WaitForLineWith("phase: Uploading")) << upgrade.Output();
    // Held where it stands, the upgrade keeps its connection, and with it the
    // device, for as long as the monitor needs to be turned away.
    upgrade.Signal(SIGSTOP);
    ASSERT_LT(sim.UpgradePartsReceived(), kParts) << "the upload ended before it could be held";
    CtlProgram monitor({"--port", url, "monitor", "--interval", "50"}, dir.Path(), {}, true);
    EXPECT_TRUE(monitor.WaitForLineWith("waiting for the device: the device is in use by another client of the "
                                        "terminal server; opening " + url + " again in 30 s"))
        << monitor.Output();
    upgrade.Signal(SIGCONT);

    while (upgrade.WaitForLine()) {
    }
    const int status = upgrade.Wait();
    ASSERT_TRUE(WIFEXITED(status)) << upgrade.Output();
    EXPECT_EQ(WEXITSTATUS(status), 0) << upgrade.Output() << sim.Log();
    EXPECT_EQ(FileBytes(received), image);
    monitor.Signal(SIGTERM);
    monitor.Wait();
    EXPECT_EQ(monitor.Output().find("line back"), std::string::npos) << monitor.Output();
}

INSTANTIATE_TEST_SUITE_P(Accepters, UpgradeBesideMonitor, ::testing::Values(Accepter::Raw, Accepter::Rfc2217),
                         AccepterCaseName);

// With kickolduser a new client takes the device: the old one is told that
// the server, not the module, ended its line.
class DeviceTakenThroughTerminalServer : public ::testing::TestWithParam<Accepter> {};

TEST_P(DeviceTakenThroughTerminalServer, TheOldClientIsToldTheServerEndedItsLine) {
    ScratchDir dir;
    SimProgram sim(dir.Path(), {});
    Ser2netProgram server(dir.Path(), sim.Link());
    Hvx5170UtilAppCore old;
    ASSERT_EQ(old.OpenComPort(UrlOf(server, GetParam())), 0) << old.OpenFailureReason();
    std::uint32_t type = 0;
    ASSERT_EQ(HvxGetSetting(0x01, 5, &type), HVX_OK);

    Hvx5170UtilAppCore newer;
    ASSERT_EQ(newer.OpenComPort(UrlOf(server, GetParam())), 0) << newer.OpenFailureReason();
    ASSERT_EQ(HvxGetSetting(0x01, 5, &type), HVX_OK) << sim.Log();

    // The old client's next exchange, on its own line again.
    HvxRegisterTransport(HvxTransport{.transmit = ComPortSend,
                                      .receive = ComPortReceive,
                                      .delay = ComPortDelay,
                                      .yieldHook = MessagePumpCallback,
                                      .context = &old});
    EXPECT_NE(HvxGetSetting(0x01, 5, &type), HVX_OK);
    // ser2net 4.3 closes the old connection without its kick notice (a
    // notice is recognised when it comes): at least the server is named.
    EXPECT_TRUE(old.m_lineFault == LineFault::DeviceTaken || old.m_lineFault == LineFault::ServerClosed)
        << LineFaultText(old.m_lineFault) << "; heard: " << static_cast<const NetworkLine&>(*old.m_line).Heard();
}

INSTANTIATE_TEST_SUITE_P(Accepters, DeviceTakenThroughTerminalServer,
                         ::testing::Values(Accepter::Raw, Accepter::Rfc2217), AccepterCaseName);

}  // namespace
