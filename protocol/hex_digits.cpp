#include "protocol/hex_digits.h"

#include "protocol/hvx_handler.h"

namespace hvx {

void WriteHex(std::uint32_t value, std::size_t digits, std::uint8_t* out)
{
    for (std::size_t i = digits; i > 0; --i) {
        out[i - 1] = static_cast<std::uint8_t>(kUpperHexDigits[value & 0xF]);
        value >>= 4;
    }
}

std::optional<std::uint8_t> HexDigitValue(std::uint8_t character)
{
    if (character >= '0' && character <= '9') {
        return static_cast<std::uint8_t>(character - '0');
    }
    if (character >= 'A' && character <= 'F') {
        return static_cast<std::uint8_t>(character - 'A' + 10);
    }
    if (character >= 'a' && character <= 'f') {
        return static_cast<std::uint8_t>(character - 'a' + 10);
    }
    return std::nullopt;
}

std::optional<std::uint32_t> ReadHex(const std::uint8_t* text, std::size_t digits)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        const std::optional<std::uint8_t> digit = HexDigitValue(text[i]);
        if (!digit) {
            return std::nullopt;
        }
        value = (value << 4) | *digit;
    }
    return value;
}

}  // namespace hvx

std::uint8_t HvxChecksum(const std::uint8_t* bytes, std::size_t length)
{
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < length; ++i) {
        sum = static_cast<std::uint8_t>(sum + bytes[i]);
    }
    return static_cast<std::uint8_t>(0x100 - sum);
}
