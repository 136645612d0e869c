#include "display/temp_string.h"

#include <cstdarg>
#include <cwchar>
#include <vector>

namespace {

// glibc's vswprintf fails on overflow instead of truncating, so the text is
// formatted in full into a buffer that grows, then cut to the kept length.
constexpr std::size_t kLargestFormatted = std::size_t{1} << 20;

}  // namespace

TempString::TempString(const wchar_t* format, ...) {
    m_text[0] = L'\0';
    std::vector<wchar_t> full(kCapacity * 2);
    for (;;) {
        va_list arguments;
        va_start(arguments, format);
        const int length = std::vswprintf(full.data(), full.size(), format, arguments);
        va_end(arguments);
        if (length >= 0) {
            break;
        }
        if (full.size() >= kLargestFormatted) {
            // Not an overflow we can outgrow (an unconvertible narrow
            // argument, say): show nothing rather than a half-written buffer.
            full[0] = L'\0';
            break;
        }
        full.assign(full.size() * 2, L'\0');
    }
    std::wcsncpy(m_text, full.data(), kMaxLength);
    m_text[kMaxLength] = L'\0';
}
