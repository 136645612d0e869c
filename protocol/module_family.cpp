#include "protocol/module_family.h"

#include <array>

#include "protocol/setting_ids.h"

namespace {

constexpr std::array<HvxModuleFamily, 3> kFamilies = {{
    {kHvx5130, 1, category::kUpgradeType1, false, 14, 14},
    {kHvx5170, 2, category::kUpgradeType2, true, kAlways, kNever},
    {kHvx5150, 3, category::kUpgradeType3, false, kNever, kAlways},
}};

bool From(std::int32_t first, std::int32_t version) {
    return first != kNever && (first == kAlways || version >= first);
}

}  // namespace

std::span<const HvxModuleFamily> HvxModuleFamilies() { return kFamilies; }

const HvxModuleFamily* HvxFindModuleFamily(std::uint32_t moduleType) {
    for (const HvxModuleFamily& family : kFamilies) {
        if (family.moduleType == moduleType) {
            return &family;
        }
    }
    return nullptr;
}

bool HvxPacksParts(std::uint32_t updateType, std::uint32_t moduleType, std::int32_t firmwareVersion) {
    if (updateType != 1) {
        return true;
    }
    const HvxModuleFamily* family = HvxFindModuleFamily(moduleType);
    return family != nullptr && From(family->firstPackingVersion, firmwareVersion);
}

bool HvxRestartsAfterUpload(std::uint32_t updateType, std::uint32_t moduleType,
                            std::int32_t firmwareVersion) {
    const HvxModuleFamily* family = HvxFindModuleFamily(moduleType);
    switch (updateType) {
    case 1:
        // Only a family upgraded by type 1 itself restarts after it.
        return family != nullptr && family->updateType == 1 &&
               From(family->firstRestartingVersion, firmwareVersion);
    case 3:
        return true;
    default:
        return false;
    }
}
