#include "display/satellite_text.h"

#include <array>

#include "display/temp_string.h"

namespace {

const std::wstring kNoValue = L"-";

template <std::size_t N>
ShownValue FromTable(const std::array<const wchar_t*, N>& table, std::uint32_t value) {
    return value < N ? Named(table[value]) : Marker(kNoValue);
}

constexpr std::array<const wchar_t*, 6> kStates = {
    L"No TS lock", L"TS lock", L"TS ID valid", L"NW ID valid", L"TS+NW ID valid", L"All valid",
};

constexpr std::array<const wchar_t*, 4> kPolarizations = {
    L"linear - hor", L"linear - virt", L"circ - left", L"circ - right",
};

struct RollOff {
    const wchar_t* text;
    int percent;   // 0: none
};
constexpr std::array<RollOff, 4> kRollOffs = {{
    {L"35 %", 35}, {L"25 %", 25}, {L"20 %", 20}, {L"reserved", 0},
}};

constexpr std::array<const wchar_t*, 16> kInnerFec = {
    L"Undefined", L"1/2",      L"2/3",      L"3/4",      L"5/6",      L"7/8",
    L"8/9",       L"3/5",      L"4/5",      L"9/10",     L"Reserved", L"Reserved",
    L"Reserved",  L"Reserved", L"Reserved", L"No conv. Coding",
};

std::uint32_t Digit(std::uint32_t value, int group) {
    return (value >> (4 * group)) & 0xFu;
}

// Sum of the groups from `highest` down to 0, weighted in that order by
// `weights`, added from the most significant term down.
double DigitSum(std::uint32_t value, int highest, const double* weights) {
    double sum = 0.0;
    for (int group = highest; group >= 0; --group) {
        sum += Digit(value, group) * weights[highest - group];
    }
    return sum;
}

}  // namespace

std::optional<std::wstring> SatelliteStateText(std::uint32_t state) {
    if (state < kStates.size()) {
        return std::wstring(kStates[state]);
    }
    return std::nullopt;
}

bool SatelliteShowsTransportStreamId(std::uint32_t state) {
    const auto s = static_cast<std::int32_t>(state);
    return !(s < 2 || s == 3);
}

bool SatelliteShowsNetworkId(std::uint32_t state) {
    return static_cast<std::int32_t>(state) >= 3;
}

bool SatelliteShowsDescriptor(std::uint32_t state) {
    return state == 5;
}

std::wstring WestEastText(std::uint32_t value) {
    return value != 0 ? L"East" : L"West";
}

ShownValue PolarizationValue(std::uint32_t value) { return FromTable(kPolarizations, value); }

std::wstring PolarizationText(std::uint32_t value) {
    return PolarizationValue(value).text;
}

ShownValue SatelliteRollOffValue(std::uint32_t value) {
    if (value >= kRollOffs.size()) {
        return Marker(kNoValue);
    }
    const RollOff& rollOff = kRollOffs[value];
    return rollOff.percent != 0 ? Numbered(rollOff.text, rollOff.percent) : Named(rollOff.text);
}

std::wstring SatelliteRollOffText(std::uint32_t value) {
    return SatelliteRollOffValue(value).text;
}

std::wstring ModulationSystemText(std::uint32_t value) {
    return value != 0 ? L"DVB-S2" : L"DVB-S";
}

ShownValue ModulationTypeValue(std::uint32_t value, std::uint32_t modulationSystem) {
    switch (value) {
    case 0:
        return Named(L"Auto");
    case 1:
        return Named(L"QPSK");
    case 2:
        return Named(L"8PSK");
    case 3:
        return modulationSystem != 0 ? Marker(L"N/A") : Named(L"16-QAM");
    default:
        return Marker(kNoValue);
    }
}

std::wstring ModulationTypeText(std::uint32_t value, std::uint32_t modulationSystem) {
    return ModulationTypeValue(value, modulationSystem).text;
}

ShownValue InnerFecValue(std::uint32_t value) { return FromTable(kInnerFec, value); }

std::wstring InnerFecText(std::uint32_t value) {
    return InnerFecValue(value).text;
}

ShownValue SatelliteFrequencyValue(std::uint32_t value) {
    static constexpr double kWeights[] = {100.0, 10.0, 1.0, 0.1, 0.01, 0.001, 0.0001, 0.00001};
    const double ghz = DigitSum(value, 7, kWeights);
    return Numbered(TempString(L"%3.5f GHz", ghz).str(), ghz);
}

ShownValue OrbitalPositionValue(std::uint32_t value) {
    static constexpr double kWeights[] = {100.0, 10.0, 1.0, 0.1};
    const double degrees = DigitSum(value, 3, kWeights);
    return Numbered(TempString(L"%3.1f deg", degrees).str(), degrees);
}

ShownValue SatelliteSymbolRateValue(std::uint32_t value) {
    static constexpr double kWeights[] = {100.0, 10.0, 1.0, 0.1, 0.01, 0.001, 0.0001};
    const double msymbols = DigitSum(value, 6, kWeights);
    return Numbered(TempString(L"%3.4f M", msymbols).str(), msymbols);
}

std::wstring SatelliteFrequencyText(std::uint32_t value) { return SatelliteFrequencyValue(value).text; }
std::wstring OrbitalPositionText(std::uint32_t value) { return OrbitalPositionValue(value).text; }
std::wstring SatelliteSymbolRateText(std::uint32_t value) {
    return SatelliteSymbolRateValue(value).text;
}
