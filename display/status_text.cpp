#include "display/status_text.h"

#include <array>

#include "display/number_text.h"
#include "display/temp_string.h"

namespace {

ShownValue NoValue() { return Marker(L"-"); }

template <std::size_t N>
ShownValue FromTable(const std::array<const wchar_t*, N>& table, std::uint32_t value) {
    // Index 0 of every table is the unknown code.
    return value < N && value != 0 ? Named(table[value]) : NoValue();
}

constexpr std::array<const wchar_t*, 11> kModulations = {
    nullptr,           L"DVB-S QPSK",       L"DVB-S2 QPSK",    L"DVB-S2 8PSK",
    L"DVB-S2 16APSK",  L"DVB-S2 32APSK",    L"DVB-S2 MIS",     L"DVB-S2X 8APSK-L",
    L"DVB-S2X 16APSK-L", L"DVB-S2X 32APSK", L"DVB-S2X 32APSK-L",
};

constexpr std::array<const wchar_t*, 28> kCodeRates = {
    nullptr, L"1/2",   L"2/3",   L"3/4",   L"4/5",   L"5/6",   L"6/7",   L"7/8",
    L"1/4",  L"1/3",   L"2/5",   L"3/5",   L"8/9",   L"9/10",  L"5/9",   L"7/9",
    L"8/15", L"11/15", L"13/18", L"9/20",  L"11/20", L"23/36", L"25/36", L"13/45",
    L"26/45", L"28/45", L"32/45", L"77/90",
};

ShownValue OneOrTwo(std::uint32_t value, const wchar_t* one, const wchar_t* two) {
    if (value == 1) {
        return Named(one);
    }
    return value == 2 ? Named(two) : NoValue();
}

ShownValue GroupedSigned(std::uint32_t value) {
    const auto number = static_cast<std::int32_t>(value);
    return Numbered(GroupedNumberSigned(number), number);
}

}  // namespace

ShownValue LockedValue(std::uint32_t value) {
    ShownValue shown = Named(value == 1 ? L"TRUE" : L"FALSE");
    shown.flag = value == 1;
    return shown;
}

ShownValue StatusFrequencyValue(std::uint32_t value) {
    return value == 0 ? NoValue() : Numbered(GroupedNumberUnsigned(value), value);
}

ShownValue StatusBandwidthValue(std::uint32_t value) {
    return value == 0 ? NoValue() : GroupedSigned(value);
}

ShownValue ModulationValue(std::uint32_t value) { return FromTable(kModulations, value); }

ShownValue CodeRateValue(std::uint32_t value) { return FromTable(kCodeRates, value); }

ShownValue RollOffPercentValue(std::uint32_t value) {
    const auto percent = static_cast<std::int32_t>(value);
    return value == 0 ? NoValue() : Numbered(TempString(L"%d %%", percent).str(), percent);
}

ShownValue FrameLengthValue(std::uint32_t value) { return OneOrTwo(value, L"NORMAL", L"SHORT"); }

ShownValue PilotsValue(std::uint32_t value) { return OneOrTwo(value, L"NO PILOTS", L"PILOTS"); }

ShownValue SpectrumInversionValue(std::uint32_t value) {
    return OneOrTwo(value, L"NORMAL", L"INVERTED");
}

ShownValue StatusSymbolRateValue(std::uint32_t value) {
    return value == 0 ? Numbered(L"0", 0) : GroupedSigned(value);
}

ShownValue BitrateValue(std::uint32_t value) {
    if (value == 0) {
        return NoValue();
    }
    if (value == 0x80000000u) {
        return Marker(L"N/A");
    }
    return GroupedSigned(value);
}

std::wstring LockedText(std::uint32_t value) { return LockedValue(value).text; }
std::wstring StatusFrequencyText(std::uint32_t value) { return StatusFrequencyValue(value).text; }
std::wstring StatusBandwidthText(std::uint32_t value) { return StatusBandwidthValue(value).text; }
std::wstring ModulationText(std::uint32_t value) { return ModulationValue(value).text; }
std::wstring CodeRateText(std::uint32_t value) { return CodeRateValue(value).text; }
std::wstring RollOffPercentText(std::uint32_t value) { return RollOffPercentValue(value).text; }
std::wstring FrameLengthText(std::uint32_t value) { return FrameLengthValue(value).text; }
std::wstring PilotsText(std::uint32_t value) { return PilotsValue(value).text; }
std::wstring SpectrumInversionText(std::uint32_t value) { return SpectrumInversionValue(value).text; }
std::wstring StatusSymbolRateText(std::uint32_t value) { return StatusSymbolRateValue(value).text; }
std::wstring BitrateText(std::uint32_t value) { return BitrateValue(value).text; }
