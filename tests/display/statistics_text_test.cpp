#include "display/statistics_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

struct TenthsCase {
    const char* name;
    std::wstring (*format)(std::uint32_t);
    std::uint32_t value;
    std::wstring expected;
};

class TenthsTextTest : public testing::TestWithParam<TenthsCase> {};

TEST_P(TenthsTextTest, ShowsTenths) {
    EXPECT_EQ(GetParam().format(GetParam().value), GetParam().expected);
}

constexpr std::uint32_t kNoValue = 0x80000000u;
constexpr std::uint32_t kNotApplicable = 0x80000001u;

INSTANTIATE_TEST_SUITE_P(
    Levels, TenthsTextTest,
    testing::Values(
        TenthsCase{"PowerNegative", PowerLevelText, static_cast<std::uint32_t>(-352), L"-35.20dBmV"},
        TenthsCase{"PowerPositive", PowerLevelText, 105, L"10.50dBmV"},
        // The power level has no markers: the pattern is just a number.
        TenthsCase{"PowerMostNegative", PowerLevelText, kNoValue, L"-214748364.80dBmV"},
        TenthsCase{"SnrValue", SignalRatioText, 123, L"12.30dB"},
        TenthsCase{"SnrNegative", SignalRatioText, static_cast<std::uint32_t>(-7), L"-0.70dB"},
        TenthsCase{"SnrNoValue", SignalRatioText, kNoValue, L"-"},
        TenthsCase{"SnrNotApplicableIsANumber", SignalRatioText, kNotApplicable,
                   L"-214748364.70dB"},
        TenthsCase{"MarginValue", MarginText, 45, L"4.50dB"},
        TenthsCase{"MarginNoValue", MarginText, kNoValue, L"-"},
        TenthsCase{"MarginNotApplicable", MarginText, kNotApplicable, L"N/A"},
        TenthsCase{"MarginNextPattern", MarginText, 0x80000002u, L"-214748364.60dB"}),
    [](const testing::TestParamInfo<TenthsCase>& info) { return info.param.name; });

struct RatioCase {
    const char* name;
    std::uint64_t value;
    std::wstring otherRatios;   // the five fields other than BER pre-LDPC
    std::wstring preLdpc;
};

class BitErrorRatioTextTest : public testing::TestWithParam<RatioCase> {};

TEST_P(BitErrorRatioTextTest, ShowsFraction) {
    EXPECT_EQ(BitErrorRatioText(GetParam().value, false), GetParam().otherRatios);
    EXPECT_EQ(BitErrorRatioText(GetParam().value, true), GetParam().preLdpc);
}

INSTANTIATE_TEST_SUITE_P(
    Ratios, BitErrorRatioTextTest,
    testing::Values(
        RatioCase{"TwoTo54", std::uint64_t{1} << 54, L"9.77e-04", L"9.77e-04"},
        RatioCase{"Zero", 0, L"0.00e+00", L"0.00e+00"},
        RatioCase{"Largest", UINT64_MAX, L"1.00e+00", L"1.00e+00"},
        RatioCase{"Half", std::uint64_t{1} << 63, L"5.00e-01", L"5.00e-01"},
        RatioCase{"NoValue", 0xFFFFFFFF80000000u, L"-", L"-"},
        RatioCase{"NotApplicable", 0xFFFFFFFF80000001u, L"N/A", L"N/A"},
        RatioCase{"PreLdpcNotApplicable", 0xFFFFFFFF80000002u, L"1.00e+00", L"N/A"},
        RatioCase{"PreLdpcNextPattern", 0xFFFFFFFF80000003u, L"1.00e+00", L"1.00e+00"},
        // Only the whole 64-bit pattern is a marker, not its lower half.
        RatioCase{"LowerHalfOnly", 0x0000000080000000u, L"1.16e-10", L"1.16e-10"}),
    [](const testing::TestParamInfo<RatioCase>& info) { return info.param.name; });

}  // namespace
