#include "tools/ctl/json_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

// The largest magnitude up to which every integer is a double.
constexpr double kExactIntegers = 9007199254740992.0;   // 2^53

void WriteDouble(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    if (std::trunc(value) == value && std::fabs(value) <= kExactIntegers) {
        out += std::to_string(static_cast<std::int64_t>(value));   // -0 as 0
        return;
    }
    // The shortest digits that read back as the value: "d.ddde-XX".
    char scientific[40];
    const auto written = std::to_chars(scientific, scientific + sizeof scientific, std::fabs(value),
                                       std::chars_format::scientific);
    const std::string_view form(scientific, static_cast<std::size_t>(written.ptr - scientific));
    const std::size_t e = form.find('e');
    std::string digits(form.substr(0, e));
    if (digits.size() > 1) {
        digits.erase(1, 1);   // the point
    }
    const int exponent = std::atoi(std::string(form.substr(e + 1)).c_str());
    const int count = static_cast<int>(digits.size());
    const int point = exponent + 1;   // digits before the decimal point

    std::string decimal;
    if (point <= 0) {
        decimal = "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
    } else if (point >= count) {
        decimal = digits + std::string(static_cast<std::size_t>(point - count), '0');
    } else {
        decimal = digits.substr(0, static_cast<std::size_t>(point)) + "." +
                  digits.substr(static_cast<std::size_t>(point));
    }
    std::string withExponent = digits.substr(0, 1);
    if (count > 1) {
        withExponent += "." + digits.substr(1);
    }
    const int magnitude = std::abs(exponent);
    withExponent += exponent < 0 ? "e-" : "e+";
    withExponent += (magnitude < 10 ? "0" : "") + std::to_string(magnitude);

    if (value < 0) {
        out += '-';
    }
    out += decimal.size() <= withExponent.size() ? decimal : withExponent;
}

void Write(std::string& out, const Json& value) {
    switch (value.type()) {
    case Json::value_t::object: {
        out += '{';
        bool first = true;
        for (const auto& [key, member] : value.items()) {
            if (!first) out += ',';
            first = false;
            Write(out, Json(key));
            out += ':';
            Write(out, member);
        }
        out += '}';
        break;
    }
    case Json::value_t::array: {
        out += '[';
        bool first = true;
        for (const Json& element : value) {
            if (!first) out += ',';
            first = false;
            Write(out, element);
        }
        out += ']';
        break;
    }
    case Json::value_t::number_float:
        WriteDouble(out, value.get<double>());
        break;
    default:
        // Strings, integers, booleans and null as the library writes them;
        // bytes that are not UTF-8 become U+FFFD instead of failing the output.
        out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
        break;
    }
}

}  // namespace

std::string JsonText(const Json& document) {
    std::string text;
    Write(text, document);
    return text;
}
