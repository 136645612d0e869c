// Receiver status vocabulary: the module's codes of category 0x91 as text.
// Each *Value gives the text with the number it holds; the *Text functions
// give the text alone.
#pragma once

#include <cstdint>
#include <string>

#include "display/shown_value.h"

ShownValue LockedValue(std::uint32_t value);             // "TRUE" only for 1; a flag
ShownValue StatusFrequencyValue(std::uint32_t value);    // "-" for 0, else grouped, unsigned
ShownValue StatusBandwidthValue(std::uint32_t value);    // "-" for 0, else grouped, signed
ShownValue ModulationValue(std::uint32_t value);
ShownValue CodeRateValue(std::uint32_t value);
ShownValue RollOffPercentValue(std::uint32_t value);     // "-" for 0, else "%d %"
ShownValue FrameLengthValue(std::uint32_t value);
ShownValue PilotsValue(std::uint32_t value);
ShownValue SpectrumInversionValue(std::uint32_t value);
ShownValue StatusSymbolRateValue(std::uint32_t value);   // "0" for 0, else grouped, signed
ShownValue BitrateValue(std::uint32_t value);            // "-", "N/A" for 0x80000000, grouped

std::wstring LockedText(std::uint32_t value);
std::wstring StatusFrequencyText(std::uint32_t value);
std::wstring StatusBandwidthText(std::uint32_t value);
std::wstring ModulationText(std::uint32_t value);
std::wstring CodeRateText(std::uint32_t value);
std::wstring RollOffPercentText(std::uint32_t value);
std::wstring FrameLengthText(std::uint32_t value);
std::wstring PilotsText(std::uint32_t value);
std::wstring SpectrumInversionText(std::uint32_t value);
std::wstring StatusSymbolRateText(std::uint32_t value);
std::wstring BitrateText(std::uint32_t value);
