#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/number_text.h"
#include "panel_fixture.h"

namespace {

std::wstring ModelText(ModuleLine& line, std::uint32_t setting) {
    return DecimalText(static_cast<std::int32_t>(line.Model().Value(0x90, setting)));
}

// What the two dependent pairs show: symbol rate (1022, 1023) and tuner
// bandwidth (1024, 1025).
struct TunerCase {
    std::uint32_t tunerMode;
    bool symbolRate;   // shown and enabled; else empty and disabled
    bool bandwidth;
};

void ExpectDependentFields(RecordingView& view, ModuleLine& line, const TunerCase& c) {
    EXPECT_EQ(view.Text(1022), c.symbolRate ? ModelText(line, 5) : L"");
    EXPECT_EQ(view.fieldEnabled[1022], c.symbolRate);
    EXPECT_EQ(view.buttonEnabled[1023], c.symbolRate);
    EXPECT_EQ(view.Text(1024), c.bandwidth ? ModelText(line, 15) : L"");
    EXPECT_EQ(view.fieldEnabled[1024], c.bandwidth);
    EXPECT_EQ(view.buttonEnabled[1025], c.bandwidth);
}

std::string TunerModeName(const testing::TestParamInfo<TunerCase>& info) {
    return "TunerMode" + std::to_string(info.param.tunerMode);
}

class TunerModeAfterReadTest : public testing::TestWithParam<TunerCase> {};

TEST_P(TunerModeAfterReadTest, ShowsTheFieldInUse) {
    PanelFixture f;
    f.line->Model().SetValue(0x90, 14, GetParam().tunerMode);
    ReadReceiverSettingsPanel(f.app, f.view);
    ASSERT_TRUE(f.view.errors.empty());
    EXPECT_EQ(f.view.Text(1013), std::to_wstring(GetParam().tunerMode));
    ExpectDependentFields(f.view, *f.line, GetParam());
    // The LNB fields come after the split, whatever it is.
    EXPECT_EQ(f.view.Text(1039), ModelText(*f.line, 11));
}

INSTANTIATE_TEST_SUITE_P(Modes, TunerModeAfterReadTest,
                         testing::Values(TunerCase{0, false, false}, TunerCase{1, false, true},
                                         TunerCase{2, true, false}, TunerCase{3, true, false},
                                         TunerCase{4, false, false}),
                         TunerModeName);

class TunerModeAfterWriteTest : public testing::TestWithParam<TunerCase> {};

TEST_P(TunerModeAfterWriteTest, ShowsTheFieldInUse) {
    PanelFixture f;
    // A read with mode 0 first greys both pairs; the write must bring one back.
    f.line->Model().SetValue(0x90, 14, 0);
    ReadReceiverSettingsPanel(f.app, f.view);
    f.view.Type(1013, std::to_wstring(GetParam().tunerMode));
    RunWriteButton(f.app, f.view, 1014);
    ASSERT_TRUE(f.view.errors.empty());
    EXPECT_EQ(f.line->Model().Value(0x90, 14), GetParam().tunerMode);
    EXPECT_EQ(f.view.Text(1013), std::to_wstring(GetParam().tunerMode));
    ExpectDependentFields(f.view, *f.line, GetParam());
}

// Unlike a read, a written mode 4 brings up the symbol rate.
INSTANTIATE_TEST_SUITE_P(Modes, TunerModeAfterWriteTest,
                         testing::Values(TunerCase{0, false, false}, TunerCase{1, false, true},
                                         TunerCase{3, true, false}, TunerCase{4, true, false}),
                         TunerModeName);

TEST(TunerModeWriteTest, FailedDependentReadLeavesPairsUnchanged) {
    HvxSimOptions options = SteadyModule();
    options.faults.push_back(NoReplyTo(0x90, 15));
    PanelFixture f(options);
    f.line->Model().SetValue(0x90, 14, 3);
    ReadReceiverSettingsPanel(f.app, f.view);
    const std::wstring symbolRate = f.view.Text(1022);
    f.view.Type(1013, L"1");
    RunWriteButton(f.app, f.view, 1014);
    EXPECT_EQ(f.view.errors, std::vector<HvxResult>{HVX_E_RX_FAILED});
    EXPECT_EQ(f.view.Text(1013), L"1");
    EXPECT_EQ(f.view.Text(1022), symbolRate);
    EXPECT_TRUE(f.view.fieldEnabled[1022]);
    EXPECT_FALSE(f.view.fieldEnabled[1024]);
}

TEST(ReceiverSettingsTest, FrequencyAbove2To31ShowsPositive) {
    PanelFixture f;
    f.line->Model().SetValue(0x90, 3, 0x80000000u);
    ReadReceiverSettingsPanel(f.app, f.view);
    EXPECT_EQ(f.view.Text(1018), L"2147483648");
}

struct ModeCase {
    const char* name;
    OperatingMode mode;
    std::uint32_t moduleMode;
    bool reads;
};

class ReceiverSettingsModeTest : public testing::TestWithParam<ModeCase> {};

TEST_P(ReceiverSettingsModeTest, OnlyNormalOperationReadsAndEnables) {
    PanelFixture f(SteadyModule(GetParam().moduleMode), GetParam().mode);
    ReadReceiverSettingsPanel(f.app, f.view);
    EXPECT_EQ(!f.line->Requests().empty(), GetParam().reads);
    EXPECT_EQ(f.view.Text(1018).empty(), !GetParam().reads);
    for (int field : {1013, 1018, 1045, 1035, 1043, 1039}) {
        EXPECT_EQ(f.view.fieldEnabled[field], GetParam().reads) << field;
    }
    for (int button : {1008, 1014, 1047, 1021, 1036, 1044, 1042}) {
        EXPECT_EQ(f.view.buttonEnabled[button], GetParam().reads) << button;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, ReceiverSettingsModeTest,
                         testing::Values(ModeCase{"Normal", MODE_NORMAL, 0, true},
                                         ModeCase{"FirmwareUpgrade", MODE_FIRMWARE_UPGRADE, 1, false},
                                         ModeCase{"NoDevice", MODE_NO_DEVICE, 0, false}),
                         [](const testing::TestParamInfo<ModeCase>& info) { return info.param.name; });

}  // namespace
