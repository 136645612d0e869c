// Satellite delivery information of category 0x94: the decoding state and
// the satellite delivery system descriptor's codes and BCD digit strings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "display/shown_value.h"

// The state's text; none for a state outside 0..5 (the field stays empty).
std::optional<std::wstring> SatelliteStateText(std::uint32_t state);

// Which fields the state lets through; signed comparisons on the value.
bool SatelliteShowsTransportStreamId(std::uint32_t state);
bool SatelliteShowsNetworkId(std::uint32_t state);
bool SatelliteShowsDescriptor(std::uint32_t state);

std::wstring WestEastText(std::uint32_t value);
ShownValue PolarizationValue(std::uint32_t value);
std::wstring PolarizationText(std::uint32_t value);
std::wstring SatelliteRollOffText(std::uint32_t value);
std::wstring ModulationSystemText(std::uint32_t value);
// Code 3 is "N/A" for DVB-S2 (system non-zero) and "16-QAM" for DVB-S.
ShownValue ModulationTypeValue(std::uint32_t value, std::uint32_t modulationSystem);
std::wstring ModulationTypeText(std::uint32_t value, std::uint32_t modulationSystem);
ShownValue InnerFecValue(std::uint32_t value);
std::wstring InnerFecText(std::uint32_t value);

// "35 %", "25 %", "20 %" with the percentage; "reserved" and "-" without.
ShownValue SatelliteRollOffValue(std::uint32_t value);

// BCD digit strings, each 4-bit group taken as a digit even above 9; the
// number is the sum the text shows, in GHz, degrees and Msymbol/s.
ShownValue SatelliteFrequencyValue(std::uint32_t value);       // "%3.5f GHz"
ShownValue OrbitalPositionValue(std::uint32_t value);          // "%3.1f deg"
ShownValue SatelliteSymbolRateValue(std::uint32_t value);      // "%3.4f M"
std::wstring SatelliteFrequencyText(std::uint32_t value);
std::wstring OrbitalPositionText(std::uint32_t value);
std::wstring SatelliteSymbolRateText(std::uint32_t value);
