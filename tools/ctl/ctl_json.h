// JSON output: one document per line on stdout.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tools/ctl/json_text.h"

// The document, compact, and a newline; stdout is flushed.
void PrintJson(const Json& document);

// A text, or null where it is empty (nothing known, nothing shown).
Json TextOrNull(const std::string& text);
Json TextOrNull(const std::wstring& text);
// A Latin-1 text of the tables (labels, captions, units) as a JSON string.
Json Latin1Text(std::string_view text);
// An unsigned value as a JSON number: exact up to 2^63 (values past it, which
// no integer of JSON's usual readers holds either, as the nearest double).
Json UnsignedNumber(std::uint64_t value);
