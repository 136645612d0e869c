#include "display/utf8_text.h"

#include <cstddef>
#include <type_traits>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsCharacter(char32_t code) { return code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF); }

// The character at bytes[at] and its length in bytes; length 0 when the
// bytes there are no valid sequence.
struct Decoded {
    char32_t code = 0;
    std::size_t length = 0;
};

Decoded DecodeAt(std::string_view bytes, std::size_t at) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    std::size_t length = 0;
    char32_t code = 0;
    char32_t least = 0;   // the smallest value that needs this length
    if (lead < 0x80) {
        return {lead, 1};
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2; code = lead & 0x1F; least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3; code = lead & 0x0F; least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4; code = lead & 0x07; least = 0x10000;
    } else {
        return {};
    }
    if (at + length > bytes.size()) {
        return {};
    }
    for (std::size_t k = 1; k < length; ++k) {
        const auto byte = static_cast<unsigned char>(bytes[at + k]);
        if ((byte & 0xC0) != 0x80) {
            return {};
        }
        code = (code << 6) | (byte & 0x3F);
    }
    if (code < least || !IsCharacter(code)) {
        return {};
    }
    return {code, length};
}

void Append(std::string& out, char32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

}  // namespace

std::string ToUtf8(std::wstring_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (const wchar_t unit : text) {
        // wchar_t is signed: a negative value names no character either.
        const auto code = static_cast<char32_t>(static_cast<std::make_unsigned_t<wchar_t>>(unit));
        Append(bytes, IsCharacter(code) ? code : kReplacement);
    }
    return bytes;
}

std::optional<std::wstring> FromUtf8(std::string_view bytes) {
    std::wstring text;
    text.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const Decoded decoded = DecodeAt(bytes, at);
        if (decoded.length == 0) {
            return std::nullopt;
        }
        text.push_back(static_cast<wchar_t>(decoded.code));
        at += decoded.length;
    }
    return text;
}

std::wstring FromUtf8OrReplaced(std::string_view bytes) {
    std::wstring text;
    text.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const Decoded decoded = DecodeAt(bytes, at);
        text.push_back(static_cast<wchar_t>(decoded.length == 0 ? kReplacement : decoded.code));
        at += decoded.length == 0 ? 1 : decoded.length;
    }
    return text;
}
