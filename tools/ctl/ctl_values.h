// A setting's value as its catalogue type reads: levels in tenths (type 2)
// signed with the factor applied ("-49.0"), IPv4 addresses (type 5) dotted,
// everything else unsigned. The same forms are read back for set.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/hvx_handler.h"

inline constexpr std::uint32_t kTenthsType = 2;
inline constexpr std::uint32_t kIpv4Type = 5;

// The value's text; bits beyond the setting's size are the caller's.
std::string SettingValueText(const HvxSettingInfo& setting, std::uint64_t raw);

// The value of a type 2 setting as a number (-49.0); none for other types.
std::optional<double> ScaledValue(const HvxSettingInfo& setting, std::uint64_t raw);

// "1 byte", "4 bytes".
std::string ByteCount(std::int32_t size);

struct ParsedValue {
    std::uint64_t raw = 0;   // the bits to send
    std::string error;       // non-empty: what is wrong with the text
};

// Reads a value in the setting's own form (see SettingValueText); with raw,
// the unsigned number of its bits (decimal or "0x" hexadecimal) whatever the
// type. The value must fit the setting's size in bytes.
ParsedValue ParseSettingValue(const HvxSettingInfo& setting, std::string_view text, bool raw);
