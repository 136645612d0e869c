// The two ways a firmware part is made safe for the text frame.
#include "protocol/hex_digits.h"
#include "protocol/hvx_handler.h"

std::size_t HvxHexEncodePart(const std::uint8_t* part, std::size_t length, std::uint8_t* out)
{
    for (std::size_t i = 0; i < length; ++i) {
        hvx::WriteHex(part[i], 2, out + 2 * i);
    }
    return 2 * length;
}

std::size_t HvxPackedLength(std::size_t length) { return (8 * length + 6) / 7; }

// Each group of up to 7 bytes, read as a little-endian number, is spread over
// 7-bit slices with the top bit set, so no packed byte can be STX or ETX.
std::size_t HvxPackPart7(const std::uint8_t* part, std::size_t length, std::uint8_t* out)
{
    std::size_t written = 0;
    for (std::size_t start = 0; start < length; start += 7) {
        const std::size_t groupLength = length - start < 7 ? length - start : 7;
        std::uint64_t bits = 0;
        for (std::size_t i = 0; i < groupLength; ++i) {
            bits |= static_cast<std::uint64_t>(part[start + i]) << (8 * i);
        }
        for (std::size_t j = 0; j <= groupLength; ++j) {
            out[written++] = static_cast<std::uint8_t>(0x80 | ((bits >> (7 * j)) & 0x7F));
        }
    }
    return written;
}
