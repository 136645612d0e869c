#include "tools/ctl/ctl_json.h"

#include <cstdio>
#include <limits>

#include "display/utf8_text.h"
#include "tools/ctl/ctl_output.h"

void PrintJson(const Json& document) {
    const std::string text = JsonText(document);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    FlushResults();
}

Json TextOrNull(const std::string& text) { return text.empty() ? Json(nullptr) : Json(text); }

Json TextOrNull(const std::wstring& text) { return TextOrNull(ToUtf8(text)); }

Json Latin1Text(std::string_view text) {
    std::wstring wide;
    for (const char c : text) {
        wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    }
    return ToUtf8(wide);
}

Json UnsignedNumber(std::uint64_t value) {
    if (value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return static_cast<std::int64_t>(value);
    }
    return static_cast<double>(value);
}
