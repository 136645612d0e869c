// What each module family's upload does: whether its type 1 parts are packed
// and whether the module restarts once the upload is done, by update type,
// module type and firmware version.
#include "protocol/module_family.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* name;
    std::uint32_t updateType;
    std::uint32_t moduleType;
    std::int32_t firmware;   // tenths
    bool packs;
    bool restarts;
};

class UploadRules : public testing::TestWithParam<Case> {};

TEST_P(UploadRules, FollowTheFamily) {
    const Case& c = GetParam();
    EXPECT_EQ(HvxPacksParts(c.updateType, c.moduleType, c.firmware), c.packs);
    EXPECT_EQ(HvxRestartsAfterUpload(c.updateType, c.moduleType, c.firmware), c.restarts);
}

INSTANTIATE_TEST_SUITE_P(
    Families, UploadRules,
    testing::Values(Case{"Hvx5130BeforeV14SendsHexAndStays", 1, 5130, 13, false, false},
                    Case{"Hvx5130FromV14PacksAndRestarts", 1, 5130, 14, true, true},
                    Case{"Hvx5170ByType1PacksAndStays", 1, 5170, 0, true, false},
                    Case{"Hvx5170ByType2", 2, 5170, 123, true, false},
                    Case{"Hvx5150ByType3Restarts", 3, 5150, 0, true, true},
                    Case{"Hvx5150ByType1SendsHexAndStays", 1, 5150, 99, false, false},
                    Case{"UnknownTypeByType1SendsHexAndStays", 1, 5160, 99, false, false}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// The dialog serves the one family with a firmware-upgrade mode; each family
// is upgraded by its own procedure on its own category.
TEST(ModuleFamilies, EachTypeHasOneProcedureAndCategory) {
    struct Row {
        std::uint32_t moduleType, updateType, category;
        bool upgradeMode;
    };
    const Row rows[] = {{5130, 1, 0x80, false}, {5170, 2, 0x85, true}, {5150, 3, 0x86, false}};
    ASSERT_EQ(HvxModuleFamilies().size(), std::size(rows));
    for (const Row& row : rows) {
        const HvxModuleFamily* family = HvxFindModuleFamily(row.moduleType);
        ASSERT_NE(family, nullptr) << row.moduleType;
        EXPECT_EQ(family->updateType, row.updateType) << row.moduleType;
        EXPECT_EQ(family->upgradeCategory, row.category) << row.moduleType;
        EXPECT_EQ(family->upgradeMode, row.upgradeMode) << row.moduleType;
    }
    EXPECT_EQ(HvxFindModuleFamily(5160), nullptr);
}

}  // namespace
