#include "tools/ctl/ctl_shown_value.h"

#include <array>
#include <regex>

#include "tools/ctl/ctl_args.h"
#include "tools/ctl/ctl_text.h"

namespace {

// The units the panels append, longest first so that "dBmV" is not taken as "dB".
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kUnits = {{
    {"dBmV", "dBmV"}, {"dB", "dB"}, {" GHz", "GHz"}, {" deg", "deg"}, {" M", "M"}, {" %", "%"},
}};

bool IsMarker(const std::string& text) { return text == "-" || text == "N/A"; }

}  // namespace

std::optional<ShownNumber> NumberInShownText(const std::string& text) {
    static const std::regex integer(R"(-?[0-9]+)");
    static const std::regex grouped(R"(-?[0-9]+(\.[0-9]{3}){2})");
    static const std::regex ratio(R"([0-9]\.[0-9]+e[-+][0-9]+)");
    static const std::regex decimal(R"(-?[0-9]+(\.[0-9]+)?)");
    if (std::regex_match(text, integer) || std::regex_match(text, ratio)) {
        return ShownNumber{std::stod(text), {}};
    }
    if (std::regex_match(text, grouped)) {
        std::string digits = text;
        std::erase(digits, '.');
        return ShownNumber{std::stod(digits), {}};
    }
    if (text.starts_with("0x")) {
        if (const auto value = ParseNumber(text)) {
            return ShownNumber{static_cast<double>(*value), {}};
        }
        return std::nullopt;
    }
    for (const auto& [suffix, unit] : kUnits) {
        if (text.size() > suffix.size() && text.ends_with(suffix)) {
            const std::string number = text.substr(0, text.size() - suffix.size());
            if (std::regex_match(number, decimal)) {
                return ShownNumber{std::stod(number), std::string(unit)};
            }
            return std::nullopt;
        }
    }
    return std::nullopt;
}

QJsonObject FieldJson(std::string_view label, const std::wstring& shown) {
    // "5. Type:" -> 5 and "Type"
    QJsonValue setting = QJsonValue::Null;
    std::string_view name = label;
    if (const std::size_t dot = label.find(". "); dot != std::string_view::npos) {
        if (const auto number = ParseNumber(label.substr(0, dot))) {
            setting = static_cast<qint64>(*number);
            name = label.substr(dot + 2);
        }
    }
    if (name.ends_with(':')) {
        name.remove_suffix(1);
    }
    const std::string text = ToUtf8(shown);
    const bool none = text.empty() || IsMarker(text);
    const auto number = none ? std::nullopt : NumberInShownText(text);
    return QJsonObject{
        {"setting", setting},
        {"label", QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))},
        {"text", none ? QJsonValue(QJsonValue::Null) : QJsonValue(QString::fromStdString(text))},
        {"value", number ? QJsonValue(number->value) : QJsonValue(QJsonValue::Null)},
        {"unit", number && !number->unit.empty() ? QJsonValue(QString::fromStdString(number->unit))
                                                 : QJsonValue(QJsonValue::Null)},
    };
}

QJsonValue CategoryOfCaption(std::string_view caption) {
    const std::size_t at = caption.find("0x");
    if (at == std::string_view::npos) {
        return QJsonValue::Null;
    }
    const std::size_t end = caption.find(' ', at);
    const auto number = ParseNumber(caption.substr(at, end - at));
    return number ? QJsonValue(static_cast<qint64>(*number)) : QJsonValue(QJsonValue::Null);
}
