#include "display/satellite_text.h"

#include "tests/test_names.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

struct StateCase {
    std::uint32_t state;
    std::optional<std::wstring> text;
    bool transportStreamId;
    bool networkId;
    bool descriptor;
};

class SatelliteStateTest : public testing::TestWithParam<StateCase> {};

TEST_P(SatelliteStateTest, DecidesShownFields) {
    const StateCase& c = GetParam();
    EXPECT_EQ(SatelliteStateText(c.state), c.text);
    EXPECT_EQ(SatelliteShowsTransportStreamId(c.state), c.transportStreamId);
    EXPECT_EQ(SatelliteShowsNetworkId(c.state), c.networkId);
    EXPECT_EQ(SatelliteShowsDescriptor(c.state), c.descriptor);
}

INSTANTIATE_TEST_SUITE_P(
    States, SatelliteStateTest,
    testing::Values(StateCase{0, L"No TS lock", false, false, false},
                    StateCase{1, L"TS lock", false, false, false},
                    StateCase{2, L"TS ID valid", true, false, false},
                    StateCase{3, L"NW ID valid", false, true, false},
                    StateCase{4, L"TS+NW ID valid", true, true, false},
                    StateCase{5, L"All valid", true, true, true},
                    StateCase{7, std::nullopt, true, true, false},
                    // The comparisons are signed: a negative state shows no identifier.
                    StateCase{0xFFFFFFFFu, std::nullopt, false, false, false}),
    [](const testing::TestParamInfo<StateCase>& info) {
        const auto& text = info.param.text;
        return "State" + NumberName(static_cast<std::int32_t>(info.param.state)) + "_" +
               (text ? CaseName(*text) : "NoText");
    });

struct CodeCase {
    const char* name;
    std::wstring (*format)(std::uint32_t);
    std::uint32_t value;
    std::wstring expected;
};

class SatelliteCodeTest : public testing::TestWithParam<CodeCase> {};

TEST_P(SatelliteCodeTest, ShowsCode) {
    EXPECT_EQ(GetParam().format(GetParam().value), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, SatelliteCodeTest,
    testing::Values(
        CodeCase{"West", WestEastText, 0, L"West"},
        CodeCase{"EastOne", WestEastText, 1, L"East"},
        CodeCase{"East255", WestEastText, 255, L"East"},
        CodeCase{"PolarizationHorizontal", PolarizationText, 0, L"linear - hor"},
        CodeCase{"PolarizationVertical", PolarizationText, 1, L"linear - virt"},
        CodeCase{"PolarizationLeft", PolarizationText, 2, L"circ - left"},
        CodeCase{"PolarizationRight", PolarizationText, 3, L"circ - right"},
        CodeCase{"PolarizationUnknown", PolarizationText, 4, L"-"},
        CodeCase{"RollOff35", SatelliteRollOffText, 0, L"35 %"},
        CodeCase{"RollOff25", SatelliteRollOffText, 1, L"25 %"},
        CodeCase{"RollOff20", SatelliteRollOffText, 2, L"20 %"},
        CodeCase{"RollOffReserved", SatelliteRollOffText, 3, L"reserved"},
        CodeCase{"RollOffUnknown", SatelliteRollOffText, 4, L"-"},
        CodeCase{"SystemS", ModulationSystemText, 0, L"DVB-S"},
        CodeCase{"SystemS2", ModulationSystemText, 7, L"DVB-S2"},
        CodeCase{"FecUndefined", InnerFecText, 0, L"Undefined"},
        CodeCase{"FecHalf", InnerFecText, 1, L"1/2"},
        CodeCase{"FecNineTenths", InnerFecText, 9, L"9/10"},
        CodeCase{"FecReservedFirst", InnerFecText, 10, L"Reserved"},
        CodeCase{"FecReservedLast", InnerFecText, 14, L"Reserved"},
        CodeCase{"FecNoCoding", InnerFecText, 15, L"No conv. Coding"},
        CodeCase{"FecSixteen", InnerFecText, 16, L"-"},
        CodeCase{"Frequency", SatelliteFrequencyText, 0x01175000u, L"11.75000 GHz"},
        CodeCase{"FrequencyAllDigits", SatelliteFrequencyText, 0x12345678u, L"123.45678 GHz"},
        // Groups above 9 are taken as they are: 0xF weighs 15.
        CodeCase{"FrequencyNonDecimalGroup", SatelliteFrequencyText, 0x000F0000u, L"1.50000 GHz"},
        CodeCase{"Orbital", OrbitalPositionText, 0x0192u, L"19.2 deg"},
        CodeCase{"OrbitalZero", OrbitalPositionText, 0, L"0.0 deg"},
        CodeCase{"OrbitalUpperHalfIgnored", OrbitalPositionText, 0xFFFF0192u, L"19.2 deg"},
        CodeCase{"SymbolRate", SatelliteSymbolRateText, 0x0275000u, L"27.5000 M"},
        CodeCase{"SymbolRateTopGroupIgnored", SatelliteSymbolRateText, 0xF0275000u, L"27.5000 M"}),
    [](const testing::TestParamInfo<CodeCase>& info) { return info.param.name; });

struct ModulationTypeCase {
    std::uint32_t value;
    std::uint32_t system;
    std::wstring expected;
};

class ModulationTypeTest : public testing::TestWithParam<ModulationTypeCase> {};

TEST_P(ModulationTypeTest, DependsOnSystem) {
    EXPECT_EQ(ModulationTypeText(GetParam().value, GetParam().system), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Types, ModulationTypeTest,
                         testing::Values(ModulationTypeCase{0, 0, L"Auto"},
                                         ModulationTypeCase{1, 1, L"QPSK"},
                                         ModulationTypeCase{2, 0, L"8PSK"},
                                         ModulationTypeCase{3, 0, L"16-QAM"},
                                         ModulationTypeCase{3, 1, L"N/A"},
                                         ModulationTypeCase{3, 2, L"N/A"},
                                         ModulationTypeCase{4, 0, L"-"}),
                         [](const testing::TestParamInfo<ModulationTypeCase>& info) {
                             const std::string shown = CaseName(info.param.expected);
                             return "Value" + std::to_string(info.param.value) + "System" +
                                    std::to_string(info.param.system) + (shown.empty() ? "" : "_" + shown);
                         });

}  // namespace
