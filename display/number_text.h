// Value texts of the device-properties, configuration and receiver-settings
// fields, and the grouped number that the receiver status reuses.
#pragma once

#include <cstdint>
#include <string>

#include "display/shown_value.h"

// "v%d": FPGA and bootloader versions.
std::wstring ShortVersionText(std::int32_t value);

// "v%d" of value / divisor, then ".%d" of value % divisor unless that is 0
// (signed, truncating): firmware with divisor 10, hardware with 100.
std::wstring VersionText(std::int32_t value, std::int32_t divisor);

// "%d.%03d.%03d" of millions, thousands and units.
std::wstring GroupedNumberSigned(std::int32_t value);
std::wstring GroupedNumberUnsigned(std::uint32_t value);

// "HVX-%d" with "A" for subtype 1 and "B" for subtype 2.
std::wstring TypeLabelText(std::uint32_t type, std::uint32_t subtype);

// "%d.%d" of bits 8..23 and bits 0..7.
std::wstring ProductionDateText(std::uint32_t value);

// "0x%02X": the I2C address.
std::wstring HexByteText(std::uint32_t value);

// "%d" and "%u" of the 32-bit value.
std::wstring DecimalText(std::int32_t value);
std::wstring UnsignedText(std::uint32_t value);

// The same texts with the numbers they hold.
ShownValue DecimalValue(std::uint32_t value);          // signed
ShownValue UnsignedValue(std::uint32_t value);
ShownValue GroupedUnsignedValue(std::uint32_t value);
ShownValue HexByteValue(std::uint32_t value);
