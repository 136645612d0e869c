#include <gtest/gtest.h>

#include <pty.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "panel_fixture.h"

namespace {

std::vector<std::wstring> Attempts(int failed, int total) {
    std::vector<std::wstring> texts;
    for (int attempt = 1; attempt <= total; ++attempt) {
        texts.push_back(L"Try to read mode (cat 1, setting 1) - Attempt " +
                        std::to_wstring(attempt));
        if (attempt <= failed) {
            texts.push_back(L"Time out while reading mode - " + std::to_wstring(attempt));
        }
    }
    return texts;
}

std::vector<std::wstring> Then(std::vector<std::wstring> texts, const std::wstring& last) {
    texts.push_back(last);
    return texts;
}

struct CheckCase {
    const char* name;
    std::uint32_t moduleType;
    std::uint32_t moduleMode;
    std::vector<HvxSimFault> faults;
    bool reportMode7;                       // the module reports mode 7
    std::vector<std::wstring> statusTexts;
    OperatingMode mode;
    std::wstring modeField;
};

HvxSimFault Fault(HvxSimFaultKind kind, std::uint32_t category, std::uint32_t setting,
                  std::uint32_t requestNumber = 0) {
    HvxSimFault fault;
    fault.kind = kind;
    fault.category = category;
    fault.setting = setting;
    fault.requestNumber = requestNumber;
    return fault;
}

class ConnectionCheckTest : public testing::TestWithParam<CheckCase> {};

TEST_P(ConnectionCheckTest, ShowsTheAttemptsAndTheOutcome) {
    const CheckCase& c = GetParam();
    HvxSimOptions options = SteadyModule(c.moduleMode);
    options.moduleType = c.moduleType;
    options.faults = c.faults;
    PanelFixture f(options, MODE_NOT_OPENED);
    if (c.reportMode7) {
        f.line->Report(0x85, 1, 7);
    }
    ReadOperatingMode(f.app, f.view, MODE_NOT_OPENED);

    EXPECT_EQ(f.view.statusTexts, c.statusTexts);
    EXPECT_EQ(f.app.m_operatingMode, c.mode);
    EXPECT_EQ(f.view.Text(1071), c.modeField);
    EXPECT_TRUE(f.view.errors.empty());
    // RefreshAll follows: device properties are read in modes 0 and 1 only.
    EXPECT_EQ(f.view.Text(1010).empty(), c.mode < 0);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, ConnectionCheckTest,
    testing::Values(
        CheckCase{"Normal", 5170, 0, {}, false, Then(Attempts(0, 1), L"OK"), MODE_NORMAL,
                  L"Normal operation"},
        CheckCase{"FirmwareUpgradeMode", 5170, 1, {}, false, Then(Attempts(0, 1), L"OK"),
                  MODE_FIRMWARE_UPGRADE, L"Firmware upgrade"},
        CheckCase{"NeverAnswers", 5170, 0, {Fault(HvxSimFaultKind::NoReply, 0x01, 5)}, false,
                  Then(Attempts(3, 3), L"Cannot read data; No HVX-5170 connected?!"),
                  MODE_NO_DEVICE, L""},
        CheckCase{"ChecksumErrorOnce", 5170, 0, {Fault(HvxSimFaultKind::BadChecksum, 0, 0, 1)},
                  false, Then(Attempts(1, 2), L"OK"), MODE_NORMAL, L"Normal operation"},
        CheckCase{"Hvx5130", 5130, 0, {}, false, Then(Attempts(0, 1), L"No HVX-5170 connected."),
                  MODE_NO_DEVICE, L""},
        CheckCase{"InvalidMode", 5170, 0, {}, true,
                  Then(Attempts(0, 1), L"Invalid mode. Reset HVX-51xx device."), MODE_NO_DEVICE,
                  L""},
        // A mode that cannot be read is a failed attempt, not mode 0.
        CheckCase{"ModeReadFails", 5170, 0, {Fault(HvxSimFaultKind::NoReply, 0x85, 1)}, false,
                  Then(Attempts(3, 3), L"Cannot read data; No HVX-5170 connected?!"),
                  MODE_NO_DEVICE, L""}),
    [](const testing::TestParamInfo<CheckCase>& info) { return info.param.name; });

TEST(ConnectionCheckTest, ModeOneLeavesTheFourNormalPanelsEmpty) {
    PanelFixture f(SteadyModule(1), MODE_NOT_OPENED);
    ReadOperatingMode(f.app, f.view, MODE_NOT_OPENED);
    EXPECT_FALSE(f.view.Text(1073).empty());
    for (int field : {1018, 1067, 1062, 1089}) {
        EXPECT_EQ(f.view.Text(field), L"") << field;
        EXPECT_FALSE(f.view.fieldEnabled[field]) << field;
    }
}

TEST(ConnectionCheckTest, FailedOpenEmptiesEveryPanelWithoutSending) {
    PanelFixture f(SteadyModule(), MODE_NORMAL);
    f.view.texts[1071] = L"Normal operation";
    ReadOperatingMode(f.app, f.view, MODE_PORT_FAILED);
    EXPECT_EQ(f.app.m_operatingMode, MODE_PORT_FAILED);
    EXPECT_EQ(f.view.Text(1071), L"");
    EXPECT_TRUE(f.view.statusTexts.empty());   // the open error stays
    EXPECT_TRUE(f.line->Requests().empty());
    EXPECT_FALSE(f.view.buttonEnabled[1007]);
}

TEST(RefreshAllTest, FailingPanelDoesNotStopTheOthers) {
    HvxSimOptions options = SteadyModule();
    options.faults.push_back(NoReplyTo(0x01, 4));
    options.faults.push_back(NoReplyTo(0x91, 1));
    PanelFixture f(options);
    RefreshAll(f.app, f.view);
    EXPECT_EQ(f.view.errors, (std::vector<HvxResult>{HVX_E_RX_FAILED, HVX_E_RX_FAILED}));
    EXPECT_EQ(f.view.Text(1010), L"");
    for (int field : {1073, 1018, 1062, 1089}) {
        EXPECT_FALSE(f.view.Text(field).empty()) << field;
    }
    EXPECT_EQ(f.view.Text(1067), L"");
}

// Opening real ports: a pseudo-terminal nobody answers on, and a name that
// is no port at all.
class OpenSelectedPortTest : public testing::Test {
protected:
    Hvx5170UtilAppCore app;
    RecordingView view;
};

TEST_F(OpenSelectedPortTest, PortThatDoesNotOpenEndsInPortFailed) {
    view.portBox = L"/nonexistent/ttyUSB7";
    OpenSelectedPort(app, view, false);
    EXPECT_EQ(view.statusTexts, std::vector<std::wstring>{L"Can't open COM port"});
    EXPECT_EQ(view.storedPortNames, std::vector<std::wstring>{L"/nonexistent/ttyUSB7"});
    EXPECT_EQ(app.m_portName, L"/nonexistent/ttyUSB7");
    EXPECT_EQ(app.m_operatingMode, MODE_PORT_FAILED);
    EXPECT_EQ(app.m_line, nullptr);
    EXPECT_EQ(view.Text(1071), L"");
}

// The port in use chosen again while it is not open (closed after a lost
// line, or never opened) is how the user reconnects.
TEST_F(OpenSelectedPortTest, SameTextReopensAPortThatIsNotOpen) {
    for (const bool force : {false, true}) {
        app.m_portName = L"/nonexistent/ttyUSB7";
        view.portBox = app.m_portName;
        view.statusTexts.clear();
        OpenSelectedPort(app, view, force);
        EXPECT_EQ(view.statusTexts, std::vector<std::wstring>{L"Can't open COM port"}) << force;
    }
}

// A network address that does not parse is refused, and the stored port
// stays what it was.
TEST_F(OpenSelectedPortTest, MalformedNetworkAddressIsNeverStored) {
    for (const std::wstring name : {L"tcp://user@127.0.0.1:24001", L"tcp://127.0.0.1", L"rfc2217://[::1:2002",
                                    L"tcp://127.0.0.1:99999"}) {
        view.portBox = name;
        view.statusTexts.clear();
        OpenSelectedPort(app, view, false);
        EXPECT_EQ(view.statusTexts, std::vector<std::wstring>{L"Can't open COM port"});
        EXPECT_FALSE(app.OpenFailureReason().empty());
        EXPECT_EQ(app.m_line, nullptr);
    }
    EXPECT_TRUE(view.storedPortNames.empty());
}

TEST_F(OpenSelectedPortTest, ForcedReopenUsesThePortInUseNotTheBoxText) {
    app.m_portName = L"/nonexistent/ttyUSB7";
    view.portBox = L"/nonexistent/typed-meanwhile";
    OpenSelectedPort(app, view, true);
    EXPECT_EQ(app.m_portName, L"/nonexistent/ttyUSB7");
    EXPECT_EQ(view.storedPortNames, std::vector<std::wstring>{L"/nonexistent/ttyUSB7"});
}

// Names under /dev/serial/by-id are often longer than 100 characters.
TEST_F(OpenSelectedPortTest, LongBoxTextIsTakenWhole) {
    view.portBox = L"/nonexistent/" + std::wstring(200, L'x');
    OpenSelectedPort(app, view, false);
    EXPECT_EQ(app.m_portName, view.portBox);
    EXPECT_EQ(view.storedPortNames, std::vector<std::wstring>{view.portBox});
}

TEST_F(OpenSelectedPortTest, SilentModuleOnRealPortEndsWithNoAnswer) {
    int master = -1;
    int slave = -1;
    char name[128] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    close(slave);
    view.portBox = std::wstring(name, name + std::char_traits<char>::length(name));
    OpenSelectedPort(app, view, false);

    std::vector<std::wstring> expected{L"COM port opened successfully!"};
    for (const std::wstring& text : Attempts(3, 3)) {
        expected.push_back(text);
    }
    expected.push_back(L"Cannot read data; No HVX-5170 connected?!");
    EXPECT_EQ(view.statusTexts, expected);
    EXPECT_EQ(app.m_operatingMode, MODE_NO_DEVICE);
    EXPECT_NE(app.m_line, nullptr);   // the port stays open
    app.CloseComPort();
    close(master);
}

}  // namespace
