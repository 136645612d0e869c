// Hex digit helpers shared by the frame codec and the part encodings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace hvx {

inline constexpr char kUpperHexDigits[] = "0123456789ABCDEF";

// Writes `digits` upper-case hex digits of `value`, most significant first.
void WriteHex(std::uint32_t value, std::size_t digits, std::uint8_t* out);

// Value of one hex digit in either case; nothing for any other character.
std::optional<std::uint8_t> HexDigitValue(std::uint8_t character);

// Reads `digits` hex digits, most significant first; nothing if one is not a digit.
std::optional<std::uint32_t> ReadHex(const std::uint8_t* text, std::size_t digits);

}  // namespace hvx
