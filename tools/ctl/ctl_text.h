// Conversions between the wide texts of the panels and the UTF-8 bytes of the
// command line and the terminal, through Qt's UTF-8 codecs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

std::string ToUtf8(std::wstring_view text);
// None when the bytes are not valid UTF-8.
std::optional<std::wstring> FromUtf8(std::string_view bytes);
