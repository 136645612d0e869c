// UTF-8 to and from wide text: what reaches the terminal, and which command-line
// bytes the tools refuse as "not UTF-8".
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "display/utf8_text.h"

namespace {

TEST(Utf8Text, WideTextBecomesUtf8) {
    struct Case {
        const char* name;
        std::wstring text;
        std::string bytes;
    };
    const Case cases[] = {
        {"ASCII", L"Freq 1150000 kHz", "Freq 1150000 kHz"},
        {"two bytes", L"\u00e9", "\xC3\xA9"},
        {"three bytes", L"\u20ac", "\xE2\x82\xAC"},
        {"four bytes", L"\U0001F600", "\xF0\x9F\x98\x80"},
        {"last character", std::wstring(1, static_cast<wchar_t>(0x10FFFF)), "\xF4\x8F\xBF\xBF"},
        {"NUL kept", std::wstring(L"a\0b", 3), std::string("a\0b", 3)},
        {"byte order mark kept", L"\uFEFFx", "\xEF\xBB\xBFx"},
        {"surrogate", std::wstring(1, static_cast<wchar_t>(0xD800)), "\xEF\xBF\xBD"},
        {"past U+10FFFF", std::wstring(1, static_cast<wchar_t>(0x110000)), "\xEF\xBF\xBD"},
        {"negative", std::wstring(1, static_cast<wchar_t>(-1)), "\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToUtf8(c.text), c.bytes) << c.name;
    }
}

// Strict decoding: anything but valid UTF-8 is refused as a whole.
TEST(Utf8Text, BytesBecomeWideTextOnlyWhenValid) {
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::wstring> text;
    };
    const std::optional<std::wstring> refused;
    const Case cases[] = {
        {"empty", "", L""},
        {"ASCII path", "/dev/ttyUSB0", L"/dev/ttyUSB0"},
        {"mixed", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", L"a\u00e9\u20ac\U0001F600"},
        {"NUL", std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
        {"noncharacter is a character", "\xEF\xBF\xBE", L"\uFFFE"},
        {"byte order mark kept", "\xEF\xBB\xBF" "a", L"\uFEFFa"},
        {"Latin-1 byte", "caf\xE9", refused},
        {"stray continuation", "a\x80", refused},
        {"cut short at the end", "a\xC3", refused},
        {"three bytes cut short", "a\xE2\x82", refused},
        {"lead without continuation", "\xC3(", refused},
        {"overlong two bytes", "\xC0\x80", refused},
        {"overlong three bytes", "\xE0\x80\xAF", refused},
        {"surrogate", "\xED\xA0\x80", refused},
        {"past U+10FFFF", "\xF4\x90\x80\x80", refused},
        {"no lead F5", "\xF5\x80\x80\x80", refused},
        {"FF", "\xFF", refused},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FromUtf8(c.bytes), c.text) << c.name;
    }
}

// Showing bytes that need not be UTF-8: each byte outside a valid sequence is
// one U+FFFD, and the text after it is still read.
TEST(Utf8Text, LenientDecodingReplacesEachBadByte) {
    struct Case {
        const char* name;
        std::string bytes;
        std::wstring text;
    };
    const Case cases[] = {
        {"valid", "/tmp/\xC3\xA9.hvx", L"/tmp/\u00e9.hvx"},
        {"Latin-1 byte", "caf\xE9.hvx", L"caf\uFFFD.hvx"},
        {"cut sequence then ASCII", "\xE2\x82x", L"\uFFFD\uFFFDx"},
        {"surrogate", "\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},
        {"cut short at the end", "a\xF0\x9F\x98", L"a\uFFFD\uFFFD\uFFFD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FromUtf8OrReplaced(c.bytes), c.text) << c.name;
    }
}

// Every character survives the way out and back.
TEST(Utf8Text, EveryCharacterRoundTrips) {
    for (char32_t code = 0; code <= 0x10FFFF; ++code) {
        if (code >= 0xD800 && code <= 0xDFFF) continue;
        const std::wstring text(1, static_cast<wchar_t>(code));
        const std::optional<std::wstring> back = FromUtf8(ToUtf8(text));
        ASSERT_TRUE(back.has_value()) << std::hex << static_cast<unsigned>(code);
        ASSERT_EQ(*back, text) << std::hex << static_cast<unsigned>(code);
    }
}

}  // namespace
