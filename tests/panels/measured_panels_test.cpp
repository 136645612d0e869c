// Receiver status, statistics and satellite information: the module's
// measured values reach their fields formatted, in order, with the pumping
// each panel does.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "panel_fixture.h"
#include "tests/test_names.h"

namespace {

using PanelRead = void (*)(Hvx5170UtilAppCore&, PanelView&);

struct MeasuredPanel {
    const char* name;
    PanelRead read;
    int readButton;
    std::vector<int> fields;
};

const MeasuredPanel kStatus{"Status", ReadReceiverStatusPanel, 1009,
                            {1067, 1048, 1049, 1046, 1066, 1077, 1063, 1064, 1065, 1068, 1078}};
const MeasuredPanel kStatistics{
    "Statistics", ReadStatisticsPanel, 1016,
    {1062, 1060, 1061, 1051, 1079, 1080, 1055, 1057, 1059, 1081, 1056, 1058, 1070}};
const MeasuredPanel kSatellite{"Satellite", ReadSatelliteInfoPanel, 1017,
                               {1089, 1087, 1088, 1090, 1091, 1092, 1082, 1084, 1086, 1095,
                                1083, 1085}};

struct ModeCase {
    MeasuredPanel panel;
    OperatingMode mode;
    std::uint32_t moduleMode;
};

class MeasuredPanelModeTest : public testing::TestWithParam<ModeCase> {};

TEST_P(MeasuredPanelModeTest, ReadsAndEnablesOnlyInNormalOperation) {
    const ModeCase& c = GetParam();
    PanelFixture f(SteadyModule(c.moduleMode), c.mode);
    const bool normal = c.mode == MODE_NORMAL;
    c.panel.read(f.app, f.view);
    EXPECT_TRUE(f.view.errors.empty());
    EXPECT_EQ(f.line->Requests().size(), normal ? c.panel.fields.size() : 0u);
    EXPECT_EQ(f.view.buttonEnabled[c.panel.readButton], normal);
    for (int field : c.panel.fields) {
        EXPECT_EQ(f.view.fieldEnabled[field], normal) << field;
        EXPECT_EQ(f.view.Text(field).empty(), !normal) << field;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, MeasuredPanelModeTest,
    testing::Values(ModeCase{kStatus, MODE_NORMAL, 0}, ModeCase{kStatus, MODE_FIRMWARE_UPGRADE, 1},
                    ModeCase{kStatus, MODE_NO_DEVICE, 0}, ModeCase{kStatistics, MODE_NORMAL, 0},
                    ModeCase{kStatistics, MODE_FIRMWARE_UPGRADE, 1},
                    ModeCase{kStatistics, MODE_NO_DEVICE, 0}, ModeCase{kSatellite, MODE_NORMAL, 0},
                    ModeCase{kSatellite, MODE_FIRMWARE_UPGRADE, 1},
                    ModeCase{kSatellite, MODE_NO_DEVICE, 0}),
    [](const testing::TestParamInfo<ModeCase>& info) {
        return std::string(info.param.panel.name) + "Mode" +
               std::to_string(info.param.mode < 0 ? 9 : info.param.mode);
    });

class MeasuredPanelTimeOutTest : public testing::TestWithParam<MeasuredPanel> {};

// A time-out on the fourth setting: three fields shown, the rest empty, one box.
TEST_P(MeasuredPanelTimeOutTest, StopsAtTheFailingSetting) {
    const MeasuredPanel& panel = GetParam();
    HvxSimOptions options = SteadyModule();
    const std::uint32_t category = panel.read == ReadReceiverStatusPanel ? 0x91
                                   : panel.read == ReadStatisticsPanel  ? 0x92
                                                                        : 0x94;
    options.faults.push_back(NoReplyTo(category, 4));
    PanelFixture f(options);
    panel.read(f.app, f.view);
    EXPECT_EQ(f.view.errors, std::vector<HvxResult>{HVX_E_RX_FAILED});
    EXPECT_EQ(f.line->Requests().size(), 4u);
    for (std::size_t i = 0; i < panel.fields.size(); ++i) {
        EXPECT_EQ(f.view.Text(panel.fields[i]).empty(), i >= 3) << panel.fields[i];
    }
}

INSTANTIATE_TEST_SUITE_P(Panels, MeasuredPanelTimeOutTest,
                         testing::Values(kStatus, kStatistics, kSatellite),
                         [](const testing::TestParamInfo<MeasuredPanel>& info) {
                             return info.param.name;
                         });

TEST(ReceiverStatusTest, ShowsEveryCodeAndLetsEventsRunWhileItReads) {
    PanelFixture f;
    const std::map<std::uint32_t, std::uint64_t> reported = {
        {1, 2},  {2, 1550000}, {3, 0},  {4, 11}, {5, 27},       {6, 20},
        {7, 2},  {8, 1},       {9, 2},  {10, 0}, {11, 0x80000000u}};
    for (auto [setting, value] : reported) {
        f.line->Report(0x91, setting, value);
    }
    ReadReceiverStatusPanel(f.app, f.view);
    const std::vector<std::wstring> shown = {L"FALSE", L"1.550.000", L"-",     L"-",
                                             L"77/90", L"20 %",      L"SHORT", L"NO PILOTS",
                                             L"INVERTED", L"0",      L"N/A"};
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(f.view.Text(kStatus.fields[i]), shown[i]) << kStatus.fields[i];
    }
    // The window stays live while the fields fill: events run between the
    // first field shown and the last, not only once the panel is done.
    const auto shownAt = [&](std::size_t i) {
        return std::find(f.view.events.begin(), f.view.events.end(),
                         L"text " + std::to_wstring(kStatus.fields[i]) + L" " + shown[i]);
    };
    const auto first = shownAt(0);
    const auto last = shownAt(shown.size() - 1);
    ASSERT_LT(first, last);
    EXPECT_NE(std::find(first, last, L"pump"), last);
}

TEST(StatisticsTest, ShowsLevelsAndRatiosWithTheirMarkers) {
    PanelFixture f;
    const std::map<std::uint32_t, std::uint64_t> reported = {
        {1, static_cast<std::uint32_t>(-352)}, {2, 0x80000001u}, {3, 0x80000000u},
        {4, 123},                              {5, 0x80000001u}, {6, 0x80000000u},
        {7, std::uint64_t{1} << 54},           {8, 0},           {9, UINT64_MAX},
        {10, 0xFFFFFFFF80000000u},             {11, 0xFFFFFFFF80000001u},
        {12, std::uint64_t{1} << 63},          {13, 0xFFFFFFFFu}};
    for (auto [setting, value] : reported) {
        f.line->Report(0x92, setting, value);
    }
    ReadStatisticsPanel(f.app, f.view);
    ASSERT_TRUE(f.view.errors.empty());
    const std::vector<std::wstring> shown = {
        L"-35.20dBmV", L"-214748364.70dB", L"-", L"12.30dB", L"N/A", L"-", L"9.77e-04",
        L"0.00e+00",   L"1.00e+00",        L"-", L"N/A",     L"5.00e-01", L"-1"};
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(f.view.Text(kStatistics.fields[i]), shown[i]) << kStatistics.fields[i];
    }
}

struct RatioFieldCase {
    std::uint32_t setting;
    int field;
    std::wstring shown;
};

class PreLdpcMarkerTest : public testing::TestWithParam<RatioFieldCase> {};

// The third marker is one only in the BER pre-LDPC field; the 8-byte value
// must arrive whole for the other fields to show about 1.
TEST_P(PreLdpcMarkerTest, OnlyPreLdpcShowsNotApplicable) {
    PanelFixture f;
    f.line->Report(0x92, GetParam().setting, 0xFFFFFFFF80000002u);
    ReadStatisticsPanel(f.app, f.view);
    EXPECT_EQ(f.view.Text(GetParam().field), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Fields, PreLdpcMarkerTest,
                         testing::Values(RatioFieldCase{7, 1055, L"1.00e+00"},
                                         RatioFieldCase{8, 1057, L"1.00e+00"},
                                         RatioFieldCase{9, 1059, L"1.00e+00"},
                                         RatioFieldCase{10, 1081, L"N/A"},
                                         RatioFieldCase{11, 1056, L"1.00e+00"},
                                         RatioFieldCase{12, 1058, L"1.00e+00"}),
                         [](const testing::TestParamInfo<RatioFieldCase>& info) {
                             return "Setting" + std::to_string(info.param.setting) + "_Field" +
                                    std::to_string(info.param.field);
                         });

struct SatelliteCase {
    std::uint32_t state;
    std::vector<std::wstring> shown;   // the twelve fields in display order
};

class SatelliteStateTest : public testing::TestWithParam<SatelliteCase> {};

const std::vector<std::wstring> kAllDashes(10, L"-");

std::vector<std::wstring> Fields(std::wstring state, std::wstring tsId, std::wstring nwId,
                                 std::vector<std::wstring> descriptor) {
    std::vector<std::wstring> all = {state, tsId, nwId};
    all.insert(all.end(), descriptor.begin(), descriptor.end());
    return all;
}

TEST_P(SatelliteStateTest, StateDecidesWhatIsShown) {
    PanelFixture f;
    const std::map<std::uint32_t, std::uint64_t> reported = {
        {1, GetParam().state}, {2, 1089},      {3, 318},    {4, 0x01175000u},
        {5, 0x0192},           {6, 255},       {7, 1},      {8, 2},
        {9, 0},                {10, 3},        {11, 0x0275000u}, {12, 15}};
    for (auto [setting, value] : reported) {
        f.line->Report(0x94, setting, value);
    }
    ReadSatelliteInfoPanel(f.app, f.view);
    ASSERT_TRUE(f.view.errors.empty());
    EXPECT_EQ(f.line->Requests().size(), 12u);
    for (std::size_t i = 0; i < kSatellite.fields.size(); ++i) {
        EXPECT_EQ(f.view.Text(kSatellite.fields[i]), GetParam().shown[i]) << kSatellite.fields[i];
    }
    // One pump after the state and none between the eleven reads after it.
    const auto state = std::find_if(f.view.events.rbegin(), f.view.events.rend(),
                                    [](const std::wstring& e) { return e == L"pump"; });
    EXPECT_EQ(state - f.view.events.rbegin(), 11);
}

INSTANTIATE_TEST_SUITE_P(
    States, SatelliteStateTest,
    testing::Values(
        SatelliteCase{0, Fields(L"No TS lock", L"-", L"-", kAllDashes)},
        SatelliteCase{2, Fields(L"TS ID valid", L"1089", L"-", kAllDashes)},
        SatelliteCase{3, Fields(L"NW ID valid", L"-", L"318", kAllDashes)},
        SatelliteCase{4, Fields(L"TS+NW ID valid", L"1089", L"318", kAllDashes)},
        SatelliteCase{5, Fields(L"All valid", L"1089", L"318",
                                {L"11.75000 GHz", L"19.2 deg", L"East", L"linear - virt", L"20 %",
                                 L"DVB-S", L"16-QAM", L"27.5000 M", L"No conv. Coding"})},
        SatelliteCase{7, Fields(L"", L"1089", L"318", kAllDashes)}),
    [](const testing::TestParamInfo<SatelliteCase>& info) {
        const std::string stateText = CaseName(info.param.shown.front());
        return "State" + std::to_string(info.param.state) + (stateText.empty() ? "" : "_" + stateText);
    });

}  // namespace
