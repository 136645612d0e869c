#include "panels/profile/profile_settings.h"

#include <array>

#include "panels/receiver_settings.h"

namespace {

using namespace receiver_settings;

constexpr std::uint32_t kConfiguration = 0x02;
constexpr std::uint32_t kVolatileStorage = 3;
constexpr std::uint32_t kDeviceProperties = 0x01;
constexpr std::uint32_t kI2cAddress = 9;

constexpr std::array<ProfileSetting, 10> kSettings = {{
    // Whether later writes are kept over a restart: first, so that the
    // receiver settings are written under the profile's own choice.
    {kConfiguration, kVolatileStorage, ProfileShown::Decimal, false},
    {kCategory, kTunerMode, ProfileShown::Decimal, false},
    {kCategory, kFrequency, ProfileShown::Unsigned, false},
    {kCategory, kInputStream, ProfileShown::Decimal, false},
    {kCategory, kSymbolRate, ProfileShown::Decimal, false},
    {kCategory, kTunerBandwidth, ProfileShown::Decimal, false},
    {kCategory, kLnbEnable, ProfileShown::Decimal, false},
    {kCategory, kLnbVoltage, ProfileShown::Decimal, false},
    {kCategory, kLnbTone, ProfileShown::Decimal, false},
    {kDeviceProperties, kI2cAddress, ProfileShown::HexByte, true},
}};

}  // namespace

std::span<const ProfileSetting> ProfileSettings() { return kSettings; }

const ProfileSetting* FindProfileSetting(std::uint32_t category, std::uint32_t setting) {
    for (const ProfileSetting& row : kSettings) {
        if (row.category == category && row.setting == setting) {
            return &row;
        }
    }
    return nullptr;
}
