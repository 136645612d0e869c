// Wide texts (UTF-32 wchar_t) to and from UTF-8 bytes: the command line, the
// terminal, file names and the tools' output are UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Every character as UTF-8; a value that names no character (a surrogate, a
// value past U+10FFFF, a negative one) becomes U+FFFD.
std::string ToUtf8(std::wstring_view text);

// Strict: none when the bytes are not valid UTF-8 (a stray or missing
// continuation byte, a sequence cut short at the end, an overlong form, a
// surrogate, a value past U+10FFFF). A byte order mark is kept as U+FEFF.
std::optional<std::wstring> FromUtf8(std::string_view bytes);

// Lenient, for showing bytes that need not be UTF-8 (a file name): every byte
// that is no part of a valid sequence shows as U+FFFD.
std::wstring FromUtf8OrReplaced(std::string_view bytes);
