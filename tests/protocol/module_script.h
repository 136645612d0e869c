// Builds the frames a module exchanges, independently of the engine, and the
// script steps of whole conversations.
#pragma once

#include "tests/protocol/fake_transport.h"

#include <cstdint>
#include <string>
#include <vector>

namespace hvx::test {

using Script = std::vector<Step>;

// The steps of `first`, then those of `second`.
Script operator+(Script first, const Script& second);

// Upper-case hex digits of `value`, most significant first.
std::string Hex(std::uint64_t value, int digits);

// STX, body, checksum digits, ETX.
std::string Frame(const std::string& body);

// Address, category and setting as the frame writes them, plus the letter and,
// for categories from 0x80 up, the sub-index.
std::string Header(std::uint32_t category, std::uint32_t setting, char letter, std::uint32_t subIndex = 0);

Step Read(std::uint32_t category, std::uint32_t setting, int size, std::uint64_t value);
Step ReadFails(std::uint32_t category, std::uint32_t setting, HvxResult result = HVX_E_RX_FAILED);
Step ReadBusy(std::uint32_t category, std::uint32_t setting, int size);
Step Write(std::uint32_t category, std::uint32_t setting, int size, std::uint64_t value);
Step Block(std::uint32_t category, std::uint32_t setting, std::uint32_t part, const std::string& data, int acknowledgedBytes);
Step Reboot();
Step Pause(std::uint32_t milliseconds);
Step Progress(std::uint32_t phase, std::int32_t progress);
Step FileRead(std::uint32_t count);

// Reference 7-bit packing, written as a bit stream rather than in groups.
std::string Packed(const std::string& bytes);
std::string HexText(const std::string& bytes);

}  // namespace hvx::test
