// Receiver status vocabulary: the module's codes of category 0x91 as text.
#pragma once

#include <cstdint>
#include <string>

std::wstring LockedText(std::uint32_t value);             // "TRUE" only for 1
std::wstring StatusFrequencyText(std::uint32_t value);    // "-" for 0, else grouped, unsigned
std::wstring StatusBandwidthText(std::uint32_t value);    // "-" for 0, else grouped, signed
std::wstring ModulationText(std::uint32_t value);
std::wstring CodeRateText(std::uint32_t value);
std::wstring RollOffPercentText(std::uint32_t value);     // "-" for 0, else "%d %"
std::wstring FrameLengthText(std::uint32_t value);
std::wstring PilotsText(std::uint32_t value);
std::wstring SpectrumInversionText(std::uint32_t value);
std::wstring StatusSymbolRateText(std::uint32_t value);   // "0" for 0, else grouped, signed
std::wstring BitrateText(std::uint32_t value);            // "-", "N/A" for 0x80000000, grouped
