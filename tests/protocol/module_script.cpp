#include "tests/protocol/module_script.h"

#include <algorithm>

namespace hvx::test {

Script operator+(Script first, const Script& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

std::string Hex(std::uint64_t value, int digits)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i) {
        text[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
        value >>= 4;
    }
    return text;
}

std::string Frame(const std::string& body)
{
    unsigned sum = 0;
    for (const char c : body) {
        sum += static_cast<unsigned char>(c);
    }
    return "\x02" + body + Hex((256 - sum % 256) % 256, 2) + "\x03";
}

std::string Header(std::uint32_t category, std::uint32_t setting, char letter, std::uint32_t subIndex)
{
    std::string header = "60" + Hex(category, 2) + Hex(setting, 2) + letter;
    if (category >= 0x80) {
        header += Hex(subIndex, 4);
    }
    return header;
}

Step Read(std::uint32_t category, std::uint32_t setting, int size, std::uint64_t value)
{
    return {"tx " + Printable(Frame(Header(category, setting, 'r'))),
            Frame(Header(category, setting, 'R') + Hex(value, 2 * size))};
}

Step ReadFails(std::uint32_t category, std::uint32_t setting, HvxResult result)
{
    Step step{"tx " + Printable(Frame(Header(category, setting, 'r'))), std::nullopt};
    step.receiveResult = result;
    return step;
}

Step ReadBusy(std::uint32_t category, std::uint32_t setting, int size)
{
    return {"tx " + Printable(Frame(Header(category, setting, 'r'))),
            Frame(Header(category, setting, 'B') + Hex(0, 2 * size))};
}

Step Write(std::uint32_t category, std::uint32_t setting, int size, std::uint64_t value)
{
    return {"tx " + Printable(Frame(Header(category, setting, 'w') + Hex(value, 2 * size))),
            Frame(Header(category, setting, 'W') + Hex(value, 2 * size))};
}

Step Block(std::uint32_t category, std::uint32_t setting, std::uint32_t part, const std::string& data,
           int acknowledgedBytes)
{
    return {"tx " + Printable(Frame(Header(category, setting, 'w', part) + data)),
            Frame(Header(category, setting, 'W', part) + std::string(2 * static_cast<std::size_t>(acknowledgedBytes), '0'))};
}

Step Reboot() { return {"tx " + Printable(Frame(Header(0x03, 5, 'w') + "01")), std::nullopt}; }

Step Pause(std::uint32_t milliseconds) { return {"pause " + std::to_string(milliseconds), std::nullopt}; }

Step Progress(std::uint32_t phase, std::int32_t progress)
{
    return {"progress " + std::to_string(phase) + " " + std::to_string(progress), std::nullopt};
}

Step FileRead(std::uint32_t count) { return {"read " + std::to_string(count), std::nullopt}; }

std::string Packed(const std::string& bytes)
{
    std::string packed;
    for (std::size_t start = 0; start < bytes.size(); start += 7) {
        const std::size_t group = std::min<std::size_t>(7, bytes.size() - start);
        // Walk the group's bits from the least significant bit of its first byte.
        const std::size_t outputs = group + 1;
        for (std::size_t out = 0; out < outputs; ++out) {
            unsigned slice = 0;
            for (std::size_t bit = 0; bit < 7; ++bit) {
                const std::size_t position = 7 * out + bit;
                const std::size_t byte = position / 8;
                if (byte < group && ((static_cast<unsigned char>(bytes[start + byte]) >> (position % 8)) & 1U)) {
                    slice |= 1U << bit;
                }
            }
            packed += static_cast<char>(0x80 | slice);
        }
    }
    return packed;
}

std::string HexText(const std::string& bytes)
{
    std::string text;
    for (const char c : bytes) {
        text += Hex(static_cast<unsigned char>(c), 2);
    }
    return text;
}

}  // namespace hvx::test
