// Request frames for tests that talk to the model directly.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// STX, the text, its checksum as two hex digits, ETX.
std::vector<std::uint8_t> Frame(std::string_view text);
// The same with raw bytes after the text (a block write's data).
std::vector<std::uint8_t> Frame(std::string_view text, const std::vector<std::uint8_t>& data);
// A reply as text, STX and ETX left out, for readable expectations.
std::string Text(const std::vector<std::uint8_t>& reply);
