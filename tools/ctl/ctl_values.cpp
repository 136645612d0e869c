#include "tools/ctl/ctl_values.h"

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <limits>

#include "protocol/false_warnings.h"
#include "tools/ctl/ctl_args.h"

namespace {

// Decimal digits only: no sign, no prefix.
std::optional<std::uint64_t> ParseDigits10(std::string_view digits) {
    std::uint64_t value = 0;
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, value);
    if (digits.empty() || error != std::errc{} || stop != end) return std::nullopt;
    return value;
}

// 10^k for a factor that is a power of ten; none otherwise.
std::optional<unsigned> DecimalsOf(std::uint32_t factor) {
    unsigned decimals = 0;
    for (; factor > 1 && factor % 10 == 0; factor /= 10) {
        ++decimals;
    }
    return factor == 1 ? std::optional<unsigned>(decimals) : std::nullopt;
}

std::int64_t PowerOfTen(unsigned decimals) {
    std::int64_t power = 1;
    for (unsigned i = 0; i < decimals; ++i) power *= 10;
    return power;
}

std::string TenthsText(std::int32_t value, std::uint32_t factor) {
    const auto decimals = DecimalsOf(factor);
    if (!decimals) {
        char text[48];
        std::snprintf(text, sizeof text, "%g", static_cast<double>(value) / factor);
        return text;
    }
    const std::int64_t power = PowerOfTen(*decimals);
    const std::int64_t magnitude = value < 0 ? -static_cast<std::int64_t>(value) : value;
    // Literals prepended to temporaries: see false_warnings.h.
    HVX_FALSE_RESTRICT_BEGIN
    std::string text = (value < 0 ? "-" : "") + std::to_string(magnitude / power);
    if (*decimals > 0) {
        std::string fraction = std::to_string(magnitude % power);
        text += "." + std::string(*decimals - fraction.size(), '0') + fraction;
    }
    HVX_FALSE_WARNING_END
    return text;
}

std::string Ipv4Text(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%" PRIu32 ".%" PRIu32 ".%" PRIu32 ".%" PRIu32, value >> 24,
                  (value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
    return text;
}

std::optional<std::uint32_t> ParseIpv4(std::string_view text) {
    std::uint32_t value = 0;
    for (int part = 0; part < 4; ++part) {
        const std::size_t end = part < 3 ? text.find('.') : text.size();
        if (end == std::string_view::npos || end == 0 || end > 3) return std::nullopt;
        const auto number = ParseDigits10(text.substr(0, end));
        if (!number || *number > 255) return std::nullopt;
        value = (value << 8) | static_cast<std::uint32_t>(*number);
        text = part < 3 ? text.substr(end + 1) : std::string_view{};
    }
    return value;
}

// "-49.0", "12", "+3.5" in a setting of `factor`: no more decimals than it holds.
std::optional<std::int64_t> ParseScaled(std::string_view text, std::uint32_t factor) {
    const auto decimals = DecimalsOf(factor);
    if (!decimals || text.empty()) return std::nullopt;
    bool negative = false;
    if (text[0] == '-' || text[0] == '+') {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    std::string_view fraction = point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
    if (point != std::string_view::npos && fraction.empty()) return std::nullopt;
    if (fraction.size() > *decimals) return std::nullopt;
    const auto wholeValue = ParseDigits10(whole);
    const auto fractionValue = fraction.empty() ? std::optional<std::uint64_t>(0) : ParseDigits10(fraction);
    if (!wholeValue || !fractionValue || *wholeValue > static_cast<std::uint64_t>(INT32_MAX) + 1) {
        return std::nullopt;
    }
    const std::int64_t power = PowerOfTen(*decimals);
    const std::int64_t scaled = static_cast<std::int64_t>(*wholeValue) * power +
                                static_cast<std::int64_t>(*fractionValue) *
                                    PowerOfTen(*decimals - static_cast<unsigned>(fraction.size()));
    return negative ? -scaled : scaled;
}

// Why a signed text is refused where the bits are an unsigned number.
std::string SignRefused(const std::string& given, std::int32_t size, bool raw) {
    const std::uint64_t most = size <= 0 || size >= 8 ? UINT64_MAX : (std::uint64_t{1} << (8 * size)) - 1;
    return "\"" + given + "\" is refused: " +
           (raw ? std::string("--raw takes the unsigned number of the value's bits")
                : "this setting holds unsigned numbers") +
           ", from 0 to " + std::to_string(most);
}

}  // namespace

std::string ByteCount(std::int32_t size) {
    return std::to_string(size) + (size == 1 ? " byte" : " bytes");
}

std::string SettingValueText(const HvxSettingInfo& setting, std::uint64_t raw) {
    switch (setting.typeCode) {
    case kTenthsType:
        return TenthsText(static_cast<std::int32_t>(static_cast<std::uint32_t>(raw)), setting.factor);
    case kIpv4Type:
        return Ipv4Text(static_cast<std::uint32_t>(raw));
    default:
        return std::to_string(raw);
    }
}

std::optional<double> ScaledValue(const HvxSettingInfo& setting, std::uint64_t raw) {
    if (setting.typeCode != kTenthsType || setting.factor == 0) return std::nullopt;
    // Through the text, so that -49.0 is exactly the number printed.
    return std::stod(SettingValueText(setting, raw));
}

ParsedValue ParseSettingValue(const HvxSettingInfo& setting, std::string_view text, bool raw) {
    ParsedValue parsed;
    const std::string given(text);
    const std::int32_t size = HvxSettingSize(setting.category, setting.setting);
    if (raw || (setting.typeCode != kTenthsType && setting.typeCode != kIpv4Type)) {
        const auto value = ParseNumber(text);
        if (!value && !given.empty() && given[0] == '-' && ParseNumber(given.substr(1))) {
            parsed.error = SignRefused(given, size, raw);
        } else if (!value) {
            parsed.error = "\"" + given + "\" is not a number";
        } else if (size < 8 && *value >> (8 * size) != 0) {
            parsed.error = "value " + given + " is too wide for a setting of " + ByteCount(size);
        } else {
            parsed.raw = *value;
        }
        return parsed;
    }
    if (setting.typeCode == kIpv4Type) {
        const auto value = ParseIpv4(text);
        if (!value) {
            parsed.error = "\"" + given + "\" is not an IPv4 address such as 192.168.1.20";
        } else {
            parsed.raw = *value;
        }
        return parsed;
    }
    const auto scaled = ParseScaled(text, setting.factor);
    const unsigned decimals = DecimalsOf(setting.factor).value_or(0);
    if (!scaled) {
        parsed.error = "\"" + given + "\" is not a number with at most " + std::to_string(decimals) +
                       (decimals == 1 ? " decimal" : " decimals") + ", such as " +
                       TenthsText(-490, setting.factor);
    } else if (*scaled < INT32_MIN || *scaled > INT32_MAX) {
        parsed.error = "value " + given + " is out of range for this setting";
    } else {
        parsed.raw = static_cast<std::uint32_t>(static_cast<std::int32_t>(*scaled));
    }
    return parsed;
}
