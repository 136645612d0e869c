#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/number_text.h"
#include "panel_fixture.h"

namespace {

struct WriteCase {
    const char* name;
    int button;
    int field;
    std::uint32_t category;
    std::uint32_t setting;
    std::wstring good;          // a value the module takes
    std::wstring goodShown;     // the read-back as shown
    std::wstring tooWide;       // refused before sending (code 26); empty: none for this width
};

class WriteButtonTest : public testing::TestWithParam<WriteCase> {};

TEST_P(WriteButtonTest, GoodValueIsWrittenReadBackAndShown) {
    const WriteCase& c = GetParam();
    PanelFixture f;
    f.view.Type(c.field, c.good);
    ASSERT_TRUE(RunWriteButton(f.app, f.view, c.button));

    EXPECT_TRUE(f.view.errors.empty());
    // The write, then the read-back of the same setting.
    const auto& requests = f.line->Requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[0], std::tuple(c.category, c.setting, false));
    EXPECT_EQ(requests[1], std::tuple(c.category, c.setting, true));
    EXPECT_EQ(f.view.Text(c.field), c.goodShown);
    EXPECT_EQ(f.view.pumps, 0);   // write handlers let no events run
}

// Only the narrower settings: a 4-byte setting takes every 32-bit value.
class TooWideWriteTest : public testing::TestWithParam<WriteCase> {};

TEST_P(TooWideWriteTest, TooWideValueIsRefusedWithoutSending) {
    const WriteCase& c = GetParam();
    PanelFixture f;
    f.view.Type(c.field, c.tooWide);
    RunWriteButton(f.app, f.view, c.button);
    EXPECT_EQ(f.view.errors, std::vector<HvxResult>{kHvxValueTooWide});
    EXPECT_TRUE(f.line->Requests().empty());
    EXPECT_EQ(f.view.Text(c.field), c.tooWide);
}

TEST_P(WriteButtonTest, ModuleErrorKeepsTheUsersText) {
    const WriteCase& c = GetParam();
    HvxSimOptions options = SteadyModule();
    HvxSimFault fault = NoReplyTo(c.category, c.setting);
    fault.kind = HvxSimFaultKind::Error;
    options.faults.push_back(fault);
    PanelFixture f(options);
    f.view.Type(c.field, c.good);
    RunWriteButton(f.app, f.view, c.button);
    EXPECT_EQ(f.view.errors, std::vector<HvxResult>{HVX_E_ERROR_REPLY});
    EXPECT_EQ(f.line->Requests().size(), 1u);   // no read-back after a refused write
    EXPECT_EQ(f.view.Text(c.field), c.good);
}

const std::vector<WriteCase> kWriteCases{
    WriteCase{"I2cAddress", 1038, 1027, 0x01, 9, L"0x3A", L"0x3A", L""},
    WriteCase{"Volatile", 1074, 1073, 0x02, 3, L"1", L"1", L"256"},
    WriteCase{"Frequency", 1021, 1018, 0x90, 3, L"1550000", L"1550000", L""},
    WriteCase{"SymbolRate", 1023, 1022, 0x90, 5, L"27500000", L"27500000", L""},
    WriteCase{"LnbEnable", 1036, 1035, 0x90, 9, L"1", L"1", L"256"},
    WriteCase{"LnbVoltage", 1044, 1043, 0x90, 10, L"3", L"3", L"256"},
    WriteCase{"LnbTone", 1042, 1039, 0x90, 11, L"0", L"0", L"256"},
    WriteCase{"InputStream", 1047, 1045, 0x90, 12, L"0x10", L"16", L"256"},
    WriteCase{"TunerBandwidth", 1025, 1024, 0x90, 15, L"36", L"36", L"256"},
    WriteCase{"TunerMode", 1014, 1013, 0x90, 14, L"2", L"2", L"256"}};

std::vector<WriteCase> NarrowCases() {
    std::vector<WriteCase> narrow;
    for (const WriteCase& c : kWriteCases) {
        if (!c.tooWide.empty()) narrow.push_back(c);
    }
    return narrow;
}

std::string CaseName(const testing::TestParamInfo<WriteCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Buttons, WriteButtonTest, testing::ValuesIn(kWriteCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Buttons, TooWideWriteTest, testing::ValuesIn(NarrowCases()), CaseName);

TEST(WriteButtonTest, UnknownButtonDoesNothing) {
    PanelFixture f;
    EXPECT_FALSE(RunWriteButton(f.app, f.view, 1030));
    EXPECT_TRUE(f.line->Requests().empty());
}

struct I2cTextCase {
    const char* name;
    std::wstring text;
    int sent;   // the value written, -1 when the text is refused
};

class I2cAddressTextTest : public testing::TestWithParam<I2cTextCase> {};

TEST_P(I2cAddressTextTest, TakesOnlyZeroXAndUpToTwoDigits) {
    PanelFixture f;
    f.view.Type(1027, GetParam().text);
    RunWriteButton(f.app, f.view, 1038);
    if (GetParam().sent < 0) {
        EXPECT_EQ(f.view.errors, std::vector<HvxResult>{HVX_E_INVALID_PARAMETER});
        EXPECT_TRUE(f.line->Requests().empty());
        EXPECT_EQ(f.view.Text(1027), GetParam().text);
    } else {
        EXPECT_TRUE(f.view.errors.empty());
        EXPECT_EQ(f.line->Model().Value(0x01, 9), static_cast<std::uint64_t>(GetParam().sent));
        EXPECT_EQ(f.view.Text(1027), HexByteText(GetParam().sent));
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, I2cAddressTextTest,
                         testing::Values(I2cTextCase{"UpperCaseDigits", L"0x3A", 0x3A},
                                         I2cTextCase{"LowerCaseDigits", L"0x3a", 0x3A},
                                         I2cTextCase{"ThirdDigitIgnored", L"0x3AB", 0x3A},
                                         I2cTextCase{"OneDigit", L"0x8", 0x08},
                                         I2cTextCase{"StopsAtANonDigit", L"0x9Z", 0x09},
                                         I2cTextCase{"NoPrefix", L"3A", -1},
                                         I2cTextCase{"CapitalX", L"0X3A", -1},
                                         I2cTextCase{"LeadingSpace", L" 0x3A", -1},
                                         I2cTextCase{"NoDigits", L"0x", -1},
                                         I2cTextCase{"FirstDigitNotHex", L"0xG1", -1},
                                         I2cTextCase{"Empty", L"", -1}),
                         [](const testing::TestParamInfo<I2cTextCase>& info) { return info.param.name; });

}  // namespace
