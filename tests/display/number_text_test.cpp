#include "display/number_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

namespace {

struct TextCase {
    const char* name;
    std::function<std::wstring()> format;
    std::wstring expected;
};

class NumberTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(NumberTextTest, ShowsValue) {
    EXPECT_EQ(GetParam().format(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, NumberTextTest,
    testing::Values(
        TextCase{"FpgaVersion", [] { return ShortVersionText(7); }, L"v7"},
        TextCase{"FirmwareWithTenths", [] { return VersionText(123, 10); }, L"v12.3"},
        TextCase{"FirmwareWholeNumber", [] { return VersionText(120, 10); }, L"v12"},
        TextCase{"HardwareOneDigit", [] { return VersionText(101, 100); }, L"v1.1"},
        TextCase{"HardwareTrailingZeroKept", [] { return VersionText(110, 100); }, L"v1.10"},
        TextCase{"HardwareWhole", [] { return VersionText(100, 100); }, L"v1"},
        TextCase{"NegativeVersionTruncates", [] { return VersionText(-15, 10); }, L"v-1.-5"},
        TextCase{"GroupedSerialNumber", [] { return GroupedNumberUnsigned(4012345); }, L"4.012.345"},
        TextCase{"GroupedSmall", [] { return GroupedNumberUnsigned(950); }, L"0.000.950"},
        TextCase{"GroupedUnsignedTop", [] { return GroupedNumberUnsigned(0xFFFFFFFFu); },
                 L"4294.967.295"},
        TextCase{"GroupedSignedNegative", [] { return GroupedNumberSigned(-1234567); },
                 L"-1.-234.-567"},
        TextCase{"GroupedSignedSmallNegative", [] { return GroupedNumberSigned(-5); },
                 L"0.000.-05"},
        TextCase{"GroupedSignedMinimum", [] { return GroupedNumberSigned(INT32_MIN); },
                 L"-2147.-483.-648"},
        TextCase{"TypeSubtypeA", [] { return TypeLabelText(5150, 1); }, L"HVX-5150A"},
        TextCase{"TypeSubtypeB", [] { return TypeLabelText(5170, 2); }, L"HVX-5170B"},
        TextCase{"TypeSubtypeNone", [] { return TypeLabelText(5170, 0); }, L"HVX-5170"},
        TextCase{"TypeSubtypeUnknown", [] { return TypeLabelText(5170, 3); }, L"HVX-5170"},
        TextCase{"ProductionDate", [] { return ProductionDateText((2022u << 8) | 12u); },
                 L"2022.12"},
        TextCase{"ProductionDateIgnoresTopByte",
                 [] { return ProductionDateText(0xAB000000u | (2023u << 8) | 1u); }, L"2023.1"},
        TextCase{"I2cAddress", [] { return HexByteText(0x3A); }, L"0x3A"},
        TextCase{"I2cAddressPadded", [] { return HexByteText(5); }, L"0x05"},
        TextCase{"FrequencyAbove2To31", [] { return UnsignedText(0x80000000u); }, L"2147483648"},
        TextCase{"DecimalNegative", [] { return DecimalText(-1); }, L"-1"}),
    [](const testing::TestParamInfo<TextCase>& info) { return info.param.name; });

}  // namespace
