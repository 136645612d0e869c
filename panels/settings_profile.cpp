#include "panels/settings_profile.h"

#include <ctime>

#include "display/number_text.h"
#include "protocol/setting_ids.h"

namespace {

using category::kDeviceProperties;
using device_setting::kFirmwareVersion;
using device_setting::kSerialNumber;
using device_setting::kSubtype;
using device_setting::kType;

// The panels' texts are ASCII (digits, "HVX-", "v", "0x").
std::string Narrow(const std::wstring& text) {
    std::string narrow;
    for (wchar_t c : text) {
        narrow += c >= 0 && c < 0x80 ? static_cast<char>(c) : '?';
    }
    return narrow;
}

std::string UtcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

HvxResult Read(std::uint32_t category, std::uint32_t setting, std::uint32_t& value,
               ProfileFailure& failure) {
    const HvxResult result = HvxGetSetting(category, setting, &value);
    if (result != HVX_OK) {
        failure = ProfileFailure{category, setting, false, result, std::nullopt};
    }
    return result;
}

}  // namespace

std::string ProfileValueText(const ProfileSetting& setting, std::uint32_t raw) {
    switch (setting.shown) {
    case ProfileShown::Unsigned:
        return Narrow(UnsignedText(raw));
    case ProfileShown::HexByte:
        return Narrow(HexByteText(raw));
    case ProfileShown::Decimal:
    default:
        return Narrow(DecimalText(static_cast<std::int32_t>(raw)));
    }
}

std::string ProfileSettingName(const ProfileSetting& setting) {
    const HvxSettingInfo* info = HvxFindSetting(setting.category, setting.setting);
    return info != nullptr ? info->name : "";
}

HvxResult ReadModuleProfile(Profile& profile, ProfileFailure& failure) {
    profile = Profile{};
    profile.saved = UtcNow();
    std::uint32_t type = 0;
    std::uint32_t subtype = 0;
    std::uint32_t serial = 0;
    std::uint32_t firmware = 0;
    for (auto [setting, value] : {std::pair{kType, &type}, {kSubtype, &subtype},
                                  {kSerialNumber, &serial}, {kFirmwareVersion, &firmware}}) {
        if (const HvxResult result = Read(kDeviceProperties, setting, *value, failure); result != HVX_OK) {
            return result;
        }
    }
    profile.module.family = type;
    profile.module.type = Narrow(TypeLabelText(type, subtype));
    profile.module.serialNumber = Narrow(GroupedNumberUnsigned(serial));
    profile.module.firmware = Narrow(VersionText(static_cast<std::int32_t>(firmware), 10));
    for (const ProfileSetting& setting : ProfileSettings()) {
        std::uint32_t raw = 0;
        if (const HvxResult result = Read(setting.category, setting.setting, raw, failure); result != HVX_OK) {
            return result;
        }
        profile.settings.push_back({setting.category, setting.setting, raw, ProfileValueText(setting, raw)});
    }
    return HVX_OK;
}

ApplyOutcome ApplyDifferences(const std::vector<ProfileDifference>& differences,
                              const std::function<void(const AppliedSetting&)>& onApplied) {
    ApplyOutcome outcome;
    for (const ProfileDifference& difference : differences) {
        const ProfileSetting& setting = *difference.setting;
        // The engine takes the value's bits as a signed 32-bit number.
        HvxResult result = HvxSetSetting(setting.category, setting.setting,
                                         static_cast<std::int32_t>(difference.fileRaw));
        if (result != HVX_OK) {
            outcome.failure = ProfileFailure{setting.category, setting.setting, true, result, std::nullopt};
            return outcome;
        }
        std::uint32_t readBack = 0;
        result = HvxGetSetting(setting.category, setting.setting, &readBack);
        if (result != HVX_OK) {
            outcome.failure = ProfileFailure{setting.category, setting.setting, false, result, std::nullopt};
            return outcome;
        }
        if (readBack != difference.fileRaw) {
            outcome.failure = ProfileFailure{setting.category, setting.setting, true, HVX_OK, readBack};
            return outcome;
        }
        outcome.applied.push_back({&setting, difference.moduleRaw, readBack});
        if (onApplied) {
            onApplied(outcome.applied.back());
        }
    }
    return outcome;
}
