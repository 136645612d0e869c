#include "display/status_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

struct StatusCase {
    const char* name;
    std::wstring (*format)(std::uint32_t);
    std::uint32_t value;
    std::wstring expected;
};

class StatusTextTest : public testing::TestWithParam<StatusCase> {};

TEST_P(StatusTextTest, ShowsCode) {
    EXPECT_EQ(GetParam().format(GetParam().value), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Vocabulary, StatusTextTest,
    testing::Values(
        StatusCase{"LockedOne", LockedText, 1, L"TRUE"},
        StatusCase{"LockedTwo", LockedText, 2, L"FALSE"},
        StatusCase{"LockedZero", LockedText, 0, L"FALSE"},
        StatusCase{"FrequencyGrouped", StatusFrequencyText, 1550000, L"1.550.000"},
        StatusCase{"FrequencyZero", StatusFrequencyText, 0, L"-"},
        StatusCase{"FrequencyUnsignedAbove2To31", StatusFrequencyText, 0x80000000u,
                   L"2147.483.648"},
        StatusCase{"BandwidthZero", StatusBandwidthText, 0, L"-"},
        StatusCase{"BandwidthSigned", StatusBandwidthText, static_cast<std::uint32_t>(-2500000),
                   L"-2.-500.000"},
        StatusCase{"ModulationFirst", ModulationText, 1, L"DVB-S QPSK"},
        StatusCase{"ModulationMis", ModulationText, 6, L"DVB-S2 MIS"},
        StatusCase{"ModulationLast", ModulationText, 10, L"DVB-S2X 32APSK-L"},
        StatusCase{"ModulationZero", ModulationText, 0, L"-"},
        StatusCase{"ModulationEleven", ModulationText, 11, L"-"},
        StatusCase{"CodeRateFirst", CodeRateText, 1, L"1/2"},
        StatusCase{"CodeRateMiddle", CodeRateText, 14, L"5/9"},
        StatusCase{"CodeRateLast", CodeRateText, 27, L"77/90"},
        StatusCase{"CodeRateZero", CodeRateText, 0, L"-"},
        StatusCase{"CodeRate28", CodeRateText, 28, L"-"},
        StatusCase{"CodeRateHuge", CodeRateText, 0xFFFFFFFFu, L"-"},
        StatusCase{"RollOff20", RollOffPercentText, 20, L"20 %"},
        StatusCase{"RollOffZero", RollOffPercentText, 0, L"-"},
        StatusCase{"FrameNormal", FrameLengthText, 1, L"NORMAL"},
        StatusCase{"FrameShort", FrameLengthText, 2, L"SHORT"},
        StatusCase{"FrameUnknown", FrameLengthText, 3, L"-"},
        StatusCase{"PilotsNone", PilotsText, 1, L"NO PILOTS"},
        StatusCase{"PilotsOn", PilotsText, 2, L"PILOTS"},
        StatusCase{"PilotsZero", PilotsText, 0, L"-"},
        StatusCase{"InversionNormal", SpectrumInversionText, 1, L"NORMAL"},
        StatusCase{"InversionInverted", SpectrumInversionText, 2, L"INVERTED"},
        StatusCase{"InversionUnknown", SpectrumInversionText, 0, L"-"},
        StatusCase{"SymbolRateGrouped", StatusSymbolRateText, 27500000, L"27.500.000"},
        StatusCase{"SymbolRateZero", StatusSymbolRateText, 0, L"0"},
        StatusCase{"BitrateZero", BitrateText, 0, L"-"},
        StatusCase{"BitrateMarker", BitrateText, 0x80000000u, L"N/A"},
        StatusCase{"BitrateNextToMarker", BitrateText, 0x80000001u, L"-2147.-483.-647"},
        StatusCase{"BitrateGrouped", BitrateText, 38014000, L"38.014.000"}),
    [](const testing::TestParamInfo<StatusCase>& info) { return info.param.name; });

}  // namespace
