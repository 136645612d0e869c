// Names for the cases of parameterised tests, so that a test list names the
// case rather than printing its bytes. GoogleTest allows only [A-Za-z0-9_].
#pragma once

#include <string>
#include <string_view>

namespace test_names_detail {

template <typename Char>
std::string CaseName(std::basic_string_view<Char> text) {
    std::string name;
    bool wordStart = true;
    for (const Char c : text) {
        const bool lower = c >= 'a' && c <= 'z';
        if (lower || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') {
            name += static_cast<char>(lower && wordStart ? c - 'a' + 'A' : c);
            wordStart = false;
        } else if (c != '\'') {   // "can't" stays one word
            wordStart = true;
        }
    }
    return name;
}

}  // namespace test_names_detail

// A row's free text as one capitalised word per word: "Can't open COM port"
// gives "CantOpenCOMPort". Other characters only split words; a text with no
// letters or digits gives "".
inline std::string CaseName(std::string_view text) { return test_names_detail::CaseName(text); }
inline std::string CaseName(std::wstring_view text) { return test_names_detail::CaseName(text); }

// A number as a name: "-5" gives "Minus5".
inline std::string NumberName(long long value) {
    return value < 0 ? "Minus" + std::to_string(-value) : std::to_string(value);
}
