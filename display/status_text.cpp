#include "display/status_text.h"

#include <array>

#include "display/number_text.h"
#include "display/temp_string.h"

namespace {

const std::wstring kNoValue = L"-";

template <std::size_t N>
std::wstring FromTable(const std::array<const wchar_t*, N>& table, std::uint32_t value) {
    // Index 0 of every table is the unknown code.
    return value < N && value != 0 ? table[value] : kNoValue;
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

std::wstring OneOrTwo(std::uint32_t value, const wchar_t* one, const wchar_t* two) {
    if (value == 1) {
        return one;
    }
    return value == 2 ? two : kNoValue;
}

}  // namespace

std::wstring LockedText(std::uint32_t value) {
    return value == 1 ? L"TRUE" : L"FALSE";
}

std::wstring StatusFrequencyText(std::uint32_t value) {
    return value == 0 ? kNoValue : GroupedNumberUnsigned(value);
}

std::wstring StatusBandwidthText(std::uint32_t value) {
    return value == 0 ? kNoValue : GroupedNumberSigned(static_cast<std::int32_t>(value));
}

std::wstring ModulationText(std::uint32_t value) {
    return FromTable(kModulations, value);
}

std::wstring CodeRateText(std::uint32_t value) {
    return FromTable(kCodeRates, value);
}

std::wstring RollOffPercentText(std::uint32_t value) {
    return value == 0 ? kNoValue : TempString(L"%d %%", static_cast<std::int32_t>(value)).str();
}

std::wstring FrameLengthText(std::uint32_t value) {
    return OneOrTwo(value, L"NORMAL", L"SHORT");
}

std::wstring PilotsText(std::uint32_t value) {
    return OneOrTwo(value, L"NO PILOTS", L"PILOTS");
}

std::wstring SpectrumInversionText(std::uint32_t value) {
    return OneOrTwo(value, L"NORMAL", L"INVERTED");
}

std::wstring StatusSymbolRateText(std::uint32_t value) {
    return value == 0 ? L"0" : GroupedNumberSigned(static_cast<std::int32_t>(value));
}

std::wstring BitrateText(std::uint32_t value) {
    if (value == 0) {
        return kNoValue;
    }
    if (value == 0x80000000u) {
        return L"N/A";
    }
    return GroupedNumberSigned(static_cast<std::int32_t>(value));
}
