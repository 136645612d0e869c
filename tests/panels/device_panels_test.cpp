#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "display/number_text.h"
#include "panel_fixture.h"

namespace {

const std::vector<int> kDeviceFields = {1005, 1006, 1010, 1011, 1026, 1075, 1012, 1027};

struct DeviceModeCase {
    const char* name;
    std::uint32_t moduleMode;
    OperatingMode mode;
    std::map<int, std::wstring> texts;   // every device field; "" for empty
    bool versionsEnabled;
    bool othersEnabled;                  // fields 1010..1027 and buttons 1007, 1038
};

class DevicePropertiesModeTest : public testing::TestWithParam<DeviceModeCase> {};

TEST_P(DevicePropertiesModeTest, ReadsWhatTheModeAllows) {
    const DeviceModeCase& c = GetParam();
    PanelFixture f(SteadyModule(c.moduleMode), c.mode);
    ReadDevicePropertiesPanel(f.app, f.view);

    for (int field : kDeviceFields) {
        EXPECT_EQ(f.view.Text(field), c.texts.at(field)) << field;
    }
    EXPECT_EQ(f.view.fieldEnabled[1005], c.versionsEnabled);
    EXPECT_EQ(f.view.fieldEnabled[1006], c.versionsEnabled);
    for (int field : {1010, 1011, 1026, 1075, 1012, 1027}) {
        EXPECT_EQ(f.view.fieldEnabled[field], c.othersEnabled) << field;
    }
    EXPECT_EQ(f.view.buttonEnabled[1007], c.othersEnabled);
    EXPECT_EQ(f.view.buttonEnabled[1038], c.othersEnabled);
    EXPECT_TRUE(f.view.errors.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Modes, DevicePropertiesModeTest,
    testing::Values(
        DeviceModeCase{"Normal", 0, MODE_NORMAL,
                       {{1005, L"v7"}, {1006, L"v12.3"}, {1010, L"4.012.345"},
                        {1011, L"HVX-5170B"}, {1026, L"v1.1"}, {1075, L"v4"},
                        {1012, L"2022.12"}, {1027, L"0x60"}},
                       true, true},
        DeviceModeCase{"FirmwareUpgrade", 1, MODE_FIRMWARE_UPGRADE,
                       {{1005, L""}, {1006, L""}, {1010, L"4.012.345"},
                        {1011, L"HVX-5170B"}, {1026, L"v1.1"}, {1075, L"v4"},
                        {1012, L"2022.12"}, {1027, L"0x60"}},
                       false, true},
        DeviceModeCase{"NoDevice", 0, MODE_NO_DEVICE,
                       {{1005, L""}, {1006, L""}, {1010, L""}, {1011, L""}, {1026, L""},
                        {1075, L""}, {1012, L""}, {1027, L""}},
                       false, false}),
    [](const testing::TestParamInfo<DeviceModeCase>& info) { return info.param.name; });

TEST(DevicePropertiesTest, NoDeviceSendsNothing) {
    PanelFixture f(SteadyModule(), MODE_NO_DEVICE);
    ReadDevicePropertiesPanel(f.app, f.view);
    ReadConfigurationPanel(f.app, f.view);
    EXPECT_TRUE(f.line->Requests().empty());
}

TEST(DevicePropertiesTest, KeepsVersionsInTheApplicationState) {
    HvxSimOptions options = SteadyModule();
    options.firmwareVersion = 120;
    options.hardwareVersion = 110;
    PanelFixture f(options);
    ReadDevicePropertiesPanel(f.app, f.view);
    EXPECT_EQ(f.app.m_firmwareVersion, 120);
    EXPECT_EQ(f.app.m_hardwareRevision, 110);
    EXPECT_EQ(f.view.Text(1006), L"v12");
    EXPECT_EQ(f.view.Text(1026), L"v1.10");
}

TEST(DevicePropertiesTest, TimeOutOnTypeStopsTheReadAndLeavesLaterFieldsEmpty) {
    HvxSimOptions options = SteadyModule();
    options.faults.push_back(NoReplyTo(0x01, 5));
    PanelFixture f(options);
    ReadDevicePropertiesPanel(f.app, f.view);

    EXPECT_EQ(f.view.errors, std::vector<HvxResult>{HVX_E_RX_FAILED});
    EXPECT_EQ(f.view.Text(1010), L"4.012.345");
    for (int field : {1011, 1026, 1075, 1012, 1027}) {
        EXPECT_EQ(f.view.Text(field), L"") << field;
    }
    // Nothing after the failing read is asked for.
    EXPECT_EQ(std::get<1>(f.line->Requests().back()), 5u);
}

TEST(DevicePropertiesTest, EveryShownFieldIsFollowedByAPump) {
    PanelFixture f;
    ReadDevicePropertiesPanel(f.app, f.view);
    for (std::size_t i = 0; i < f.view.events.size(); ++i) {
        const std::wstring& event = f.view.events[i];
        if (event.starts_with(L"text ") && event.size() > 10) {   // a non-empty text
            ASSERT_LT(i + 1, f.view.events.size());
            EXPECT_EQ(f.view.events[i + 1], L"pump") << event;
        }
    }
}

TEST(ConfigurationPanelTest, ReadsInBothModesAndStaysEnabledWithoutDevice) {
    for (auto [moduleMode, mode] : {std::pair{0u, MODE_NORMAL}, {1u, MODE_FIRMWARE_UPGRADE}}) {
        PanelFixture f(SteadyModule(moduleMode), mode);
        ReadConfigurationPanel(f.app, f.view);
        EXPECT_EQ(f.view.Text(1073), DecimalText(static_cast<std::int32_t>(
                                         f.line->Model().Value(0x02, 3))));
        EXPECT_EQ(f.view.Text(1015), DecimalText(static_cast<std::int32_t>(
                                         f.line->Model().Value(0x02, 5))));
    }
    PanelFixture f(SteadyModule(), MODE_PORT_FAILED);
    ReadConfigurationPanel(f.app, f.view);
    EXPECT_EQ(f.view.Text(1073), L"");
    EXPECT_EQ(f.view.Text(1015), L"");
    EXPECT_TRUE(f.view.fieldEnabled[1073]);
    EXPECT_TRUE(f.view.fieldEnabled[1015]);
}

TEST(StoreInFlashTest, ReportsSuccessThenShowsNewWriteCount) {
    PanelFixture f;
    const std::uint64_t before = f.line->Model().Value(0x02, 5);
    f.view.texts[1001] = L"COM port opened successfully!";
    StoreInFlash(f.app, f.view);

    EXPECT_EQ(f.view.statusTexts,
              (std::vector<std::wstring>{L"", L"Settings stored in FLASH memory"}));
    EXPECT_EQ(f.line->WritesTo(0x02, 4), 1u);
    EXPECT_EQ(f.line->Model().Value(0x02, 5), before + 1);
    EXPECT_EQ(f.view.Text(1015), std::to_wstring(before + 1));
    EXPECT_TRUE(f.view.errors.empty());
}

TEST(StoreInFlashTest, RefusedWriteShowsNoSuccess) {
    HvxSimOptions options = SteadyModule();
    HvxSimFault fault = NoReplyTo(0x02, 4);
    fault.kind = HvxSimFaultKind::Error;
    options.faults.push_back(fault);
    PanelFixture f(options);
    StoreInFlash(f.app, f.view);
    EXPECT_EQ(f.view.statusTexts, std::vector<std::wstring>{L""});
    EXPECT_EQ(f.view.errors, std::vector<HvxResult>{HVX_E_ERROR_REPLY});
    EXPECT_EQ(f.line->WritesTo(0x02, 5), 0u);
}

TEST(StoreInFlashTest, FailedCountReadKeepsSuccessTextAndShowsError) {
    HvxSimOptions options = SteadyModule();
    options.faults.push_back(NoReplyTo(0x02, 5));
    PanelFixture f(options);
    StoreInFlash(f.app, f.view);
    EXPECT_EQ(f.view.Text(1001), L"Settings stored in FLASH memory");
    EXPECT_EQ(f.view.errors, std::vector<HvxResult>{HVX_E_RX_FAILED});
    EXPECT_EQ(f.view.Text(1015), L"");
}

}  // namespace
