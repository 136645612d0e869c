// The panels' field texts for JSON: the text as the dialog shows it, and the
// number it holds where it holds one.
#pragma once

#include <QJsonObject>
#include <QJsonValue>

#include <optional>
#include <string>
#include <string_view>

struct ShownNumber {
    double value = 0;
    std::string unit;   // "dB", "dBmV", "GHz", "deg", "M", "%"; empty for none
};

// The number in a shown text: an integer ("1051", grouped "1.150.000", hex
// "0x60"), a ratio ("9.77e-04") or a decimal with its unit ("-35.20dBmV",
// "19.2 deg"). None for anything else: versions ("v12.3"), dates ("2022.12"),
// names, and the markers "-" and "N/A".
std::optional<ShownNumber> NumberInShownText(const std::string& text);

// {"setting": 5, "label": "Type", "text": "HVX-5170B", "value": null, "unit": null}
// from the label "5. Type:" and the text; an empty text or a marker is null.
QJsonObject FieldJson(std::string_view label, const std::wstring& text);

// 1 for "  Cat 0x01 - Device properties"; null where the caption names none.
QJsonValue CategoryOfCaption(std::string_view caption);
