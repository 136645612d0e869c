// Receiver statistics formats: signed tenths of a dB (dBmV for the power
// level) and bit-error ratios held as 64-bit fractions, with marker values.
// The panels, the signal monitor and the command-line tool all take these
// rules from here.
#pragma once

#include <cstdint>
#include <string>

#include "display/shown_value.h"

// "%.2fdBmV" of the signed value / 10; no marker values.
ShownValue PowerLevelValue(std::uint32_t value);
// SNR, MER, Es/N0: "-" for 0x80000000, else "%.2fdB".
ShownValue SignalRatioValue(std::uint32_t value);
// Eb/N0, link margin: also "N/A" for 0x80000001.
ShownValue MarginValue(std::uint32_t value);
// "%.2e" of u / 2^64; "-" for 0xFFFFFFFF80000000, "N/A" for
// 0xFFFFFFFF80000001 and, for BER pre-LDPC alone, 0xFFFFFFFF80000002.
ShownValue BitErrorRatioValue(std::uint64_t value, bool preLdpc);

// The texts of the same.
std::wstring PowerLevelText(std::uint32_t value);
std::wstring SignalRatioText(std::uint32_t value);
std::wstring MarginText(std::uint32_t value);
std::wstring BitErrorRatioText(std::uint64_t value, bool preLdpc);
