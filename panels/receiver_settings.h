// Settings of category 0x90 that the receiver-settings panel shows.
#pragma once

#include <cstdint>

namespace receiver_settings {

inline constexpr std::uint32_t kCategory = 0x90;
inline constexpr std::uint32_t kFrequency = 3;
inline constexpr std::uint32_t kSymbolRate = 5;
inline constexpr std::uint32_t kLnbEnable = 9;
inline constexpr std::uint32_t kLnbVoltage = 10;
inline constexpr std::uint32_t kLnbTone = 11;
inline constexpr std::uint32_t kInputStream = 12;
inline constexpr std::uint32_t kTunerMode = 14;
inline constexpr std::uint32_t kTunerBandwidth = 15;

}  // namespace receiver_settings
