#include "panels/profile/profile_settings.h"

#include <array>

#include "protocol/setting_ids.h"

namespace {

using namespace receiver_setting;
using category::kConfiguration;
using category::kDeviceProperties;
using config_setting::kVolatileStorage;
using device_setting::kI2cAddress;
constexpr std::uint32_t kCategory = category::kReceiverSettings;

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
