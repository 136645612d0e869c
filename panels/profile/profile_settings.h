// The settings a profile carries: every setting the panels can write, in the
// order they are applied. The tuner mode goes before the settings it decides
// on (symbol rate, tuner bandwidth); the I2C address belongs to one unit and
// is copied to another only on request.
#pragma once

#include <cstdint>
#include <span>

// How the panels show the setting's value.
enum class ProfileShown { Decimal, Unsigned, HexByte };

struct ProfileSetting {
    std::uint32_t category;
    std::uint32_t setting;
    ProfileShown shown;
    bool thisUnitOnly;
};

// In the order they are applied.
std::span<const ProfileSetting> ProfileSettings();

// Nullptr for a setting that profiles do not carry.
const ProfileSetting* FindProfileSetting(std::uint32_t category, std::uint32_t setting);
