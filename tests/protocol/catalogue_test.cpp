#include "protocol/hvx_handler.h"
#include "tests/test_names.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace {

std::string CategoryName(std::uint32_t category) {
    char text[16];
    std::snprintf(text, sizeof text, "Category0x%02X", static_cast<unsigned>(category));
    return text;
}

struct SizeCase {
    std::uint32_t category;
    std::uint32_t setting;
    std::int32_t size;
};

class SettingSize : public testing::TestWithParam<SizeCase> {};

TEST_P(SettingSize, ComesFromTheTypeCode)
{
    EXPECT_EQ(HvxSettingSize(GetParam().category, GetParam().setting), GetParam().size);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, SettingSize,
                         testing::Values(SizeCase{0x01, 5, 4}, SizeCase{0x03, 6, 6}, SizeCase{0x03, 8, 16},
                                         SizeCase{0x92, 7, 8}, SizeCase{0x80, 1, 2}, SizeCase{0x01, 13, 4},
                                         SizeCase{0x03, 1, 4}, SizeCase{0x94, 12, 1},
                                         // gaps, unknown categories, no setting 0 in 0x03
                                         SizeCase{0x82, 2, 0}, SizeCase{0x90, 2, 0}, SizeCase{0x05, 1, 0},
                                         SizeCase{0x03, 0, 0}, SizeCase{0x01, 0, 1}, SizeCase{0x02, 0, 1},
                                         SizeCase{0x90, 0, 1}, SizeCase{0x91, 0, 1}, SizeCase{0x92, 0, 1},
                                         SizeCase{0x94, 0, 1}, SizeCase{0x7F, 6, 0}, SizeCase{0x101, 1, 0}),
                         [](const testing::TestParamInfo<SizeCase>& info) {
                             return CategoryName(info.param.category) + "_Setting" +
                                    std::to_string(info.param.setting);
                         });

TEST(Catalogue, RowsAreUniqueAndCoverEveryCategoryAsListed)
{
    std::set<std::pair<std::uint32_t, std::uint32_t>> seen;
    std::map<std::uint32_t, int> perCategory;
    for (const HvxSettingInfo& row : HvxSettingsCatalogue()) {
        EXPECT_TRUE(seen.insert({row.category, row.setting}).second) << row.category << "/" << row.setting;
        EXPECT_NE(HvxFindCategory(row.category), nullptr) << row.category;
        EXPECT_LE(row.typeCode, 7U);
        ++perCategory[row.category];
    }
    const std::map<std::uint32_t, int> listed = {
        {0x01, 14}, {0x02, 6}, {0x03, 15}, {0x7F, 5}, {0x80, 9}, {0x81, 25}, {0x82, 14}, {0x83, 14},
        {0x84, 3},  {0x85, 4}, {0x86, 8},  {0x90, 12}, {0x91, 12}, {0x92, 15}, {0x93, 5}, {0x94, 13}};
    EXPECT_EQ(perCategory, listed);
}

TEST(Catalogue, FactorIsOneExceptForTheScaledValues)
{
    const std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> scaled = {
        {{0x01, 13}, 10}, {{0x92, 1}, 10}, {{0x92, 2}, 10}, {{0x92, 3}, 10}, {{0x92, 4}, 10},
        {{0x92, 5}, 10},  {{0x92, 6}, 10}, {{0x03, 14}, 4}, {{0x03, 15}, 4}};
    for (const HvxSettingInfo& row : HvxSettingsCatalogue()) {
        const auto found = scaled.find({row.category, row.setting});
        EXPECT_EQ(row.factor, found == scaled.end() ? 1U : found->second) << row.category << "/" << row.setting;
    }
}

struct RowCase {
    std::uint32_t category;
    std::uint32_t setting;
    std::uint32_t typeCode;
    const char* name;
};

class CatalogueRow : public testing::TestWithParam<RowCase> {};

TEST_P(CatalogueRow, HasTheModulesName)
{
    const HvxSettingInfo* row = HvxFindSetting(GetParam().category, GetParam().setting);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->typeCode, GetParam().typeCode);
    EXPECT_STREQ(row->name, GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, CatalogueRow,
                         testing::Values(RowCase{0x01, 0, 0, "All settings in this category (RO)"},
                                         RowCase{0x01, 13, 2, "RF level calibration"},
                                         RowCase{0x03, 6, 6, "MAC address"},
                                         RowCase{0x7F, 3, 0, "Factory setting"},
                                         RowCase{0x81, 13, 0, "#TP per IP"},
                                         RowCase{0x82, 15, 0, "FEC dimension"},
                                         RowCase{0x86, 8, 3, "Buffer available"},
                                         RowCase{0x92, 9, 4, "BER pre-Reed Solomon"},
                                         RowCase{0x93, 3, 0, "Send DiSEqC message and receive response"},
                                         RowCase{0x94, 12, 0, "Code rate (FEC Inner)"}),
                         [](const testing::TestParamInfo<RowCase>& info) { return CaseName(info.param.name); });

struct CategoryCase {
    std::uint32_t category;
    std::uint32_t indexed;
    std::uint32_t timeoutMs;
};

class CategoryRow : public testing::TestWithParam<CategoryCase> {};

TEST_P(CategoryRow, GivesIndexingAndReplyTimeOut)
{
    const HvxCategoryInfo* row = HvxFindCategory(GetParam().category);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->indexed, GetParam().indexed);
    EXPECT_EQ(row->replyTimeoutMs, GetParam().timeoutMs);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, CategoryRow,
                         testing::Values(CategoryCase{0x01, 0, 300}, CategoryCase{0x03, 0, 300},
                                         CategoryCase{0x7F, 0, 5000}, CategoryCase{0x80, 1, 1100},
                                         CategoryCase{0x81, 1, 300}, CategoryCase{0x82, 1, 1100},
                                         CategoryCase{0x83, 1, 1100}, CategoryCase{0x85, 1, 600},
                                         CategoryCase{0x86, 1, 600}, CategoryCase{0x94, 1, 300}),
                         [](const testing::TestParamInfo<CategoryCase>& info) {
                             return CategoryName(info.param.category);
                         });

TEST(Catalogue, UnknownCategoryIsNotFound)
{
    EXPECT_EQ(HvxFindCategory(0x04), nullptr);
    EXPECT_EQ(HvxFindCategory(0x95), nullptr);
}

struct DeviceCase {
    std::uint32_t moduleType;
    HvxResult result;
    std::uint32_t updateType;
};

class DeviceType : public testing::TestWithParam<DeviceCase> {};

TEST_P(DeviceType, SelectsTheUpdateProcedure)
{
    std::uint32_t updateType = 99;
    EXPECT_EQ(HvxLookupUpdateType(GetParam().moduleType, &updateType), GetParam().result);
    EXPECT_EQ(updateType, GetParam().updateType);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, DeviceType,
                         testing::Values(DeviceCase{5130, HVX_OK, 1}, DeviceCase{5170, HVX_OK, 2},
                                         DeviceCase{5150, HVX_OK, 3}, DeviceCase{5160, HVX_E_NOT_SUPPORTED, 99},
                                         DeviceCase{0, HVX_E_NOT_SUPPORTED, 99}),
                         [](const testing::TestParamInfo<DeviceCase>& info) {
                             return "Type" + std::to_string(info.param.moduleType);
                         });

struct NameCase {
    HvxResult result;
    const char* name;
};

class ResultName : public testing::TestWithParam<NameCase> {};

TEST_P(ResultName, IsTheCodesNameOrUnkown)
{
    EXPECT_STREQ(HvxResultName(GetParam().result), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Results, ResultName,
                         testing::Values(NameCase{0, "HVX_OK"}, NameCase{2, "HVX_E_INCOMPLETE_MSG"},
                                         NameCase{12, "HVX_E_RXFUNC_NULL_PNTR"}, NameCase{13, "HVX_E_TIME_OUT"},
                                         NameCase{18, "HVX_E_UPG_FILE_INVALID_CHECKSUM"},
                                         NameCase{21, "HVX_E_BUSY_REPLY"}, NameCase{25, "HVX_REPLY_IGNORED"},
                                         NameCase{kHvxValueTooWide, "UNKOWN"}, NameCase{-1, "UNKOWN"},
                                         NameCase{1000, "UNKOWN"}),
                         [](const testing::TestParamInfo<NameCase>& info) {
                             return "Code" + NumberName(info.param.result) + "_" + info.param.name;
                         });

}  // namespace
