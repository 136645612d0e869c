#include "display/number_text.h"

#include "display/temp_string.h"

std::wstring ShortVersionText(std::int32_t value) {
    return TempString(L"v%d", value).str();
}

std::wstring VersionText(std::int32_t value, std::int32_t divisor) {
    const std::int32_t remainder = value % divisor;
    const std::wstring suffix = remainder != 0 ? TempString(L".%d", remainder).str() : L"";
    return TempString(L"v%d%ls", value / divisor, suffix.c_str()).str();
}

std::wstring GroupedNumberSigned(std::int32_t value) {
    return TempString(L"%d.%03d.%03d", value / 1000000, (value % 1000000) / 1000, value % 1000)
        .str();
}

std::wstring GroupedNumberUnsigned(std::uint32_t value) {
    // Each part is below 4295, so it prints the same through %d.
    return TempString(L"%d.%03d.%03d", static_cast<int>(value / 1000000u),
                      static_cast<int>((value % 1000000u) / 1000u),
                      static_cast<int>(value % 1000u))
        .str();
}

std::wstring TypeLabelText(std::uint32_t type, std::uint32_t subtype) {
    const auto shown = static_cast<std::int32_t>(type);
    switch (subtype) {
    case 1:
        return TempString(L"HVX-%dA", shown).str();
    case 2:
        return TempString(L"HVX-%dB", shown).str();
    default:
        return TempString(L"HVX-%d", shown).str();
    }
}

std::wstring ProductionDateText(std::uint32_t value) {
    return TempString(L"%d.%d", static_cast<int>((value >> 8) & 0xFFFFu),
                      static_cast<int>(value & 0xFFu))
        .str();
}

std::wstring HexByteText(std::uint32_t value) {
    return TempString(L"0x%02X", static_cast<unsigned>(value)).str();
}

std::wstring DecimalText(std::int32_t value) {
    return TempString(L"%d", value).str();
}

std::wstring UnsignedText(std::uint32_t value) {
    return TempString(L"%u", static_cast<unsigned>(value)).str();
}

ShownValue DecimalValue(std::uint32_t value) {
    const auto number = static_cast<std::int32_t>(value);
    return Numbered(DecimalText(number), number);
}

ShownValue UnsignedValue(std::uint32_t value) { return Numbered(UnsignedText(value), value); }

ShownValue GroupedUnsignedValue(std::uint32_t value) {
    return Numbered(GroupedNumberUnsigned(value), value);
}

ShownValue HexByteValue(std::uint32_t value) { return Numbered(HexByteText(value), value); }
