// A display text built from a printf-style wide format: at most 1022
// characters are kept, a longer result is cut rather than refused.
#pragma once

#include <cstddef>
#include <string>

class TempString {
public:
    static constexpr std::size_t kCapacity = 1024;
    static constexpr std::size_t kMaxLength = 1022;

    // The arguments must match the format exactly (wide strings as %ls).
    explicit TempString(const wchar_t* format, ...);
    virtual ~TempString() = default;

    const wchar_t* c_str() const { return m_text; }
    std::wstring str() const { return m_text; }

private:
    wchar_t m_text[kCapacity];
};
