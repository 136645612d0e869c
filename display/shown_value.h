// A value as a field shows it, with the data the text was made from: the
// number the text holds and whether the text marks "no value". Front ends
// render from these instead of reading numbers back out of the text.
#pragma once

#include <optional>
#include <string>

struct ShownValue {
    std::wstring text;              // exactly as the dialog shows it
    std::optional<double> number;   // the quantity the text holds; none for names,
                                    // versions, dates and markers
    std::optional<bool> flag;       // a yes/no field (Locked)
    bool marker = false;            // the text says "no value" ("-", "N/A")
};

// A text that holds no number.
inline ShownValue Named(std::wstring text) { return {std::move(text), std::nullopt, std::nullopt, false}; }
// A text that holds `number`.
inline ShownValue Numbered(std::wstring text, double number) {
    return {std::move(text), number, std::nullopt, false};
}
// A marker text for "no value".
inline ShownValue Marker(std::wstring text) { return {std::move(text), std::nullopt, std::nullopt, true}; }
