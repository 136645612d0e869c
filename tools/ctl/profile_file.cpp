#include "tools/ctl/profile_file.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "display/utf8_text.h"

namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool IsSpecial(char c) { return c == '=' || c == '\n' || c == '\r' || c == '\\' || c == '"' || c == ';'; }

int HexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

// The text is built of UTF-16 units, as the escapes "\xd83d\xde00" name a
// character past U+FFFF in two; pairs join at the end, a lone half is U+FFFD.
std::wstring FromUtf16(const std::u16string& units) {
    std::wstring text;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            text.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00)));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            text.push_back(0xFFFD);
        } else {
            text.push_back(static_cast<wchar_t>(unit));
        }
    }
    return text;
}

void AppendUtf8(std::u16string& units, std::string_view bytes) {
    for (const wchar_t c : FromUtf8OrReplaced(bytes)) {
        const auto code = static_cast<char32_t>(c);
        if (code >= 0x10000) {
            units.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(code));
        }
    }
}

// A key or group name: "%XX" and "%UXXXX" stand for the unit with that
// hexadecimal value.
std::wstring UnescapedKey(std::string_view bytes) {
    const std::wstring decoded = FromUtf8OrReplaced(bytes);
    std::u16string units;
    std::size_t i = 0;
    while (i < decoded.size()) {
        const wchar_t c = decoded[i];
        if (c != L'%' || i + 1 == decoded.size()) {
            AppendUtf8(units, ToUtf8(std::wstring_view(&decoded[i], 1)));
            ++i;
            continue;
        }
        std::size_t first = i + 1;
        std::size_t count = 2;
        if (decoded[first] == L'U') {
            ++first;
            count = 4;
        }
        unsigned value = 0;
        bool ok = first + count <= decoded.size();
        for (std::size_t k = 0; ok && k < count; ++k) {
            const int digit = HexDigit(decoded[first + k]);
            ok = digit >= 0;
            value = value * 16 + static_cast<unsigned>(digit);
        }
        if (!ok) {
            units.push_back(u'%');
            ++i;
            continue;
        }
        units.push_back(static_cast<char16_t>(value));
        i = first + count;
    }
    return FromUtf16(units);
}

struct Unescaped {
    std::u16string text;
    bool isList = false;   // a ',' outside quotes
};

void ChopTrailingSpaces(std::u16string& text, std::size_t limit) {
    while (text.size() > limit && (text.back() == u' ' || text.back() == u'\t')) {
        text.pop_back();
    }
}

// A value: leading spaces skipped, trailing ones dropped unless quoted or
// escaped; quotes anywhere group; escapes as in C, "\x" with any number of
// hexadecimal digits and '\' before a line end continuing the line.
Unescaped UnescapedValue(std::string_view str) {
    Unescaped result;
    std::u16string& text = result.text;
    bool inQuotes = false;
    bool quoted = false;
    bool chop = true;   // not after a '\\' or "\\x" that ends the value
    std::size_t i = 0;
    auto skipSpaces = [&] {
        while (i < str.size() && (str[i] == ' ' || str[i] == '\t')) ++i;
    };
    skipSpaces();
    std::size_t chopLimit = 0;
    while (i < str.size()) {
        const char c = str[i];
        if (c == '\\') {
            ++i;
            if (i >= str.size()) {
                chop = false;
                break;
            }
            const char e = str[i++];
            static constexpr std::string_view kFrom = "abfnrtv\"?'\\";
            static constexpr std::string_view kTo = "\a\b\f\n\r\t\v\"?'\\";
            if (const std::size_t at = kFrom.find(e); at != std::string_view::npos) {
                text.push_back(static_cast<char16_t>(kTo[at]));
                chopLimit = text.size();
                continue;
            }
            if (e == 'x') {
                if (i >= str.size()) {
                    chop = false;
                    break;
                }
                if (HexDigit(static_cast<unsigned char>(str[i])) >= 0) {
                    unsigned value = 0;
                    while (i < str.size() && HexDigit(static_cast<unsigned char>(str[i])) >= 0) {
                        value = (value << 4) + static_cast<unsigned>(HexDigit(static_cast<unsigned char>(str[i])));
                        ++i;
                    }
                    text.push_back(static_cast<char16_t>(value));
                    chopLimit = text.size();
                    continue;
                }
            } else if (e >= '0' && e <= '7') {
                unsigned value = static_cast<unsigned>(e - '0');
                while (i < str.size() && str[i] >= '0' && str[i] <= '7') {
                    value = (value << 3) + static_cast<unsigned>(str[i] - '0');
                    ++i;
                }
                text.push_back(static_cast<char16_t>(value));
                chopLimit = text.size();
                continue;
            } else if (e == '\n' || e == '\r') {
                // "\n", "\r", "\r\n" and "\n\r" all end a line.
                if (i < str.size() && (str[i] == '\n' || str[i] == '\r') && str[i] != e) ++i;
            }
            // Any other escaped character is dropped.
            chopLimit = text.size();
        } else if (c == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes) {
                skipSpaces();
                chopLimit = text.size();
            }
        } else if (c == ',' && !inQuotes) {
            if (!quoted) ChopTrailingSpaces(text, chopLimit);
            result.isList = true;
            text.clear();
            quoted = false;
            ++i;
            skipSpaces();
            chopLimit = 0;
        } else {
            std::size_t j = i + 1;
            while (j < str.size() && str[j] != '\\' && str[j] != '"' && str[j] != ',') ++j;
            AppendUtf8(text, str.substr(i, j - i));
            i = j;
        }
    }
    if (chop && !quoted) ChopTrailingSpaces(text, chopLimit);
    return result;
}

// The "@Type(...)" forms QSettings writes for what is not a plain text.
std::wstring AsText(std::wstring value) {
    if (value.empty() || value.front() != L'@') {
        return value;
    }
    if (value.back() == L')') {
        for (const std::wstring_view prefix : {L"@ByteArray(", L"@String("}) {
            if (value.starts_with(prefix)) {
                return value.substr(prefix.size(), value.size() - prefix.size() - 1);
            }
        }
        for (const std::wstring_view prefix : {L"@Variant(", L"@DateTime(", L"@Rect(", L"@Size(", L"@Point("}) {
            if (value.starts_with(prefix)) {
                return {};
            }
        }
        if (value == L"@Invalid()") {
            return {};
        }
    }
    if (value.starts_with(L"@@")) {
        return value.substr(1);
    }
    return value;
}

std::string ReadFile(const std::filesystem::path& path, bool& found) {
    std::ifstream in(path, std::ios::binary);
    found = static_cast<bool>(in);
    return found ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string();
}

}  // namespace

std::vector<std::filesystem::path> ProfileFiles(std::string_view organisation, std::string_view application) {
    std::filesystem::path user = Environment("XDG_CONFIG_HOME");
    if (user.empty()) {
        const std::string home = Environment("HOME");
        user = std::filesystem::path(home.empty() ? "/" : home) / ".config";
    }
    std::vector<std::filesystem::path> systemDirs;
    const std::string dirs = Environment("XDG_CONFIG_DIRS");
    if (dirs.empty()) {
        systemDirs.emplace_back("/etc/xdg");
    } else {
        for (std::size_t start = 0; start <= dirs.size();) {
            const std::size_t end = std::min(dirs.find(':', start), dirs.size());
            if (end > start) systemDirs.emplace_back(dirs.substr(start, end - start));
            start = end + 1;
        }
    }
    const std::string org(organisation);
    const std::string appFile = std::string(application) + ".conf";
    const std::string orgFile = org + ".conf";
    std::vector<std::filesystem::path> files{user / org / appFile, user / orgFile};
    for (const auto& dir : systemDirs) files.push_back(dir / org / appFile);
    for (const auto& dir : systemDirs) files.push_back(dir / orgFile);
    return files;
}

std::optional<std::wstring> ProfileValue(std::string_view data, std::wstring_view key) {
    if (data.starts_with("\xEF\xBB\xBF")) {
        data.remove_prefix(3);
    }
    std::optional<std::wstring> found;
    std::wstring section;   // "group/", or empty for [General]
    std::size_t pos = 0;
    while (pos < data.size()) {
        // One logical line: quotes and a '\' before a line end carry it on;
        // ';' outside quotes starts a comment.
        std::size_t start = pos;
        while (start < data.size() && IsSpace(data[start])) ++start;
        std::size_t i = start;
        std::size_t equals = std::string_view::npos;
        bool inQuotes = false;
        while (i < data.size()) {
            const char c = data[i];
            if (!IsSpecial(c)) {
                ++i;
                continue;
            }
            ++i;
            if (c == '=') {
                if (!inQuotes && equals == std::string_view::npos) equals = i - 1;
            } else if (c == '\n' || c == '\r') {
                if (i == start + 1) {
                    ++start;
                } else if (!inQuotes) {
                    --i;
                    break;
                }
            } else if (c == '\\') {
                if (i < data.size()) {
                    const char next = data[i++];
                    if (i < data.size() &&
                        ((next == '\n' && data[i] == '\r') || (next == '\r' && data[i] == '\n'))) {
                        ++i;
                    }
                }
            } else if (c == '"') {
                inQuotes = !inQuotes;
            } else {   // ';'
                if (i == start + 1) {
                    while (i < data.size() && data[i] != '\n' && data[i] != '\r') ++i;
                    while (i < data.size() && IsSpace(data[i])) ++i;
                    start = i;
                } else if (!inQuotes) {
                    --i;
                    break;
                }
            }
        }
        pos = i;
        if (i <= start) continue;
        const std::string_view line = data.substr(start, i - start);

        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            std::string_view name = line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
            while (!name.empty() && IsSpace(name.front())) name.remove_prefix(1);
            while (!name.empty() && IsSpace(name.back())) name.remove_suffix(1);
            auto lower = [](std::string_view text) {
                std::string out(text);
                for (char& c : out) if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
                return out;
            };
            if (lower(name) == "general") {
                section.clear();
            } else {
                section = lower(name) == "%general" ? FromUtf8OrReplaced(name.substr(1)) : UnescapedKey(name);
                section += L'/';
            }
            continue;
        }
        if (equals == std::string_view::npos) continue;

        std::size_t keyEnd = equals;
        while (keyEnd > start && (data[keyEnd - 1] == ' ' || data[keyEnd - 1] == '\t')) --keyEnd;
        if (section + UnescapedKey(data.substr(start, keyEnd - start)) != key) continue;

        const Unescaped value = UnescapedValue(data.substr(equals + 1, i - equals - 1));
        // A list is no text: QSettings gives an empty one.
        found = value.isList ? std::wstring() : AsText(FromUtf16(value.text));
    }
    return found;
}

std::optional<std::wstring> StoredProfileValue(std::string_view organisation, std::string_view application,
                                               std::wstring_view key) {
    for (const std::filesystem::path& file : ProfileFiles(organisation, application)) {
        bool readable = false;
        const std::string text = ReadFile(file, readable);
        if (!readable) continue;
        if (auto value = ProfileValue(text, key)) return value;
    }
    return std::nullopt;
}
