// The settings profile file: what the reader refuses and takes, the document
// written, the comparison, and the whole-or-nothing file writer.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "panels/profile/profile_compare.h"
#include "panels/profile/profile_reader.h"
#include "panels/profile/profile_writer.h"
#include "panels/profile/whole_file.h"
#include "protocol/hvx_handler.h"
#include "tests/support/scratch_dir.h"

namespace {

// A profile as saved, with one placeholder for a test to fill: SETTINGS is
// replaced by the settings list.
const std::string kDocument = R"({
  "format": "hvx5170-settings", "version": 1, "saved": "2026-12-15T18:40:00Z",
  "module": {"family": 5170, "type": "HVX-5170B", "serial_number": "4.012.345", "firmware": "v12.3"},
  "settings": [SETTINGS]
})";

const std::string kSettings =
    R"({"category": 144, "setting": 14, "raw": 3, "text": "3"},)"
    R"({"category": 144, "setting": 3, "raw": 1550000, "text": "1550000"},)"
    R"({"category": 144, "setting": 10, "raw": 2, "text": "2"},)"
    R"({"category": 1, "setting": 9, "raw": 96, "text": "0x60", "this_unit_only": true})";

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) {
        text.replace(at, from.size(), to);
    }
    return text;
}

std::string WithSettings(const std::string& settings) { return Replace(kDocument, "SETTINGS", settings); }

struct RefusedCase {
    const char* name;
    std::string document;
    const char* fault;          // a part of the fault text that names the problem
};

class RefusedProfileTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedProfileTest, IsRefusedNamingTheFault) {
    const RefusedCase& c = GetParam();
    const ProfileReadResult read = ReadProfile(c.document);
    EXPECT_FALSE(read.profile.has_value());
    EXPECT_NE(read.fault.find(c.fault), std::string::npos) << read.fault;
}

const std::string kGood = WithSettings(kSettings);

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedProfileTest,
    testing::Values(
        RefusedCase{"NotJson", "{\"format\": ", "is not JSON"},
        RefusedCase{"Empty", "", "is not JSON"},
        RefusedCase{"InvalidUtf8", "{\"format\": \"\xff\"}", "is not JSON"},
        RefusedCase{"NumberPastADouble", WithSettings(R"({"category": 144, "setting": 10, "raw": 1e400})"),
                    "is not JSON: number overflow parsing '1e400'"},
        RefusedCase{"JsonButAList", "[1, 2]", "is not a settings profile"},
        RefusedCase{"AnotherFormat", Replace(kGood, "hvx5170-settings", "hvx5170-firmware"),
                    "is not a settings profile"},
        RefusedCase{"NoFormat", Replace(kGood, "\"format\"", "\"formats\""), "is not a settings profile"},
        RefusedCase{"NewerVersion", Replace(kGood, "\"version\": 1", "\"version\": 2"),
                    "is version 2 of the settings format; this program reads version 1"},
        RefusedCase{"VersionAsText", Replace(kGood, "\"version\": 1", "\"version\": \"1\""),
                    "no valid format version"},
        RefusedCase{"VersionZero", Replace(kGood, "\"version\": 1", "\"version\": 0"),
                    "no valid format version"},
        RefusedCase{"NoFamily", Replace(kGood, "\"family\": 5170,", ""), "has no \"family\""},
        RefusedCase{"SettingsAnObject", Replace(kDocument, "[SETTINGS]", "{}"),
                    "\"settings\" is not a list"},
        RefusedCase{"UnknownSetting", WithSettings(R"({"category": 144, "setting": 99, "raw": 1})"),
                    "names a setting this module family does not have: category 144 (0x90), setting 99"},
        RefusedCase{"UnknownCategory", WithSettings(R"({"category": 400, "setting": 1, "raw": 1})"),
                    "does not have"},
        RefusedCase{"ReadOnlySetting", WithSettings(R"({"category": 1, "setting": 5, "raw": 5170})"),
                    "setting (0x01, 5) \"Type\" is read-only"},
        RefusedCase{"MeasuredSetting", WithSettings(R"({"category": 145, "setting": 1, "raw": 1})"),
                    "(0x91, 1) \"Locked\" is read-only"},
        RefusedCase{"OneByteTooWide", WithSettings(R"({"category": 144, "setting": 10, "raw": 256})"),
                    "the value 256 is too wide for (0x90, 10) \"LNB voltage\" (1 byte, at most 255)"},
        RefusedCase{"FourBytesTooWide",
                    WithSettings(R"({"category": 144, "setting": 3, "raw": 4294967296})"),
                    "too wide for (0x90, 3) \"Frequency\" (4 bytes, at most 4294967295)"},
        RefusedCase{"NegativeValue", WithSettings(R"({"category": 144, "setting": 10, "raw": -1})"),
                    "is not a whole number from 0"},
        RefusedCase{"FractionValue", WithSettings(R"({"category": 144, "setting": 10, "raw": 1.5})"),
                    "is not a whole number from 0"},
        RefusedCase{"ValueAsText", WithSettings(R"({"category": 144, "setting": 10, "raw": "2"})"),
                    "is not a whole number from 0"},
        RefusedCase{"NoValue", WithSettings(R"({"category": 144, "setting": 10, "text": "2"})"),
                    "has no \"raw\""},
        RefusedCase{"GivenTwice",
                    WithSettings(R"({"category": 144, "setting": 10, "raw": 1},)"
                                 R"({"category": 144, "setting": 10, "raw": 2})"),
                    "(0x90, 10) \"LNB voltage\" is given twice"},
        RefusedCase{"TooLarge", kGood + std::string(kProfileMaxBytes, ' '), "is too large"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST(ProfileReader, TakesTheRawValuesAndNeverTheShownTexts) {
    // Edited by hand: the value changed, its text not.
    const ProfileReadResult read = ReadProfile(
        WithSettings(R"({"category": 144, "setting": 10, "raw": 3, "text": "2"},)"
                     R"({"category": 144, "setting": 3, "raw": 4294967295},)"
                     R"({"category": 144, "setting": 15, "raw": 255, "text": null})"));
    ASSERT_TRUE(read.profile.has_value()) << read.fault;
    ASSERT_EQ(read.profile->settings.size(), 3u);
    EXPECT_EQ(read.profile->settings[0].raw, 3u);
    EXPECT_EQ(read.profile->settings[1].raw, 4294967295u);   // the widest a 4-byte setting takes
    EXPECT_EQ(read.profile->settings[2].raw, 255u);
    EXPECT_EQ(read.profile->module.family, 5170u);
}

TEST(ProfileReader, TakesTheFuzzSeed) {
    std::ifstream in(std::string(HVX_SOURCE_DIR) + "/fuzz/seeds/fuzz_profile/saved.json");
    ASSERT_TRUE(in) << "the fuzz seed is missing";
    std::stringstream text;
    text << in.rdbuf();
    const ProfileReadResult read = ReadProfile(text.str());
    ASSERT_TRUE(read.profile.has_value()) << read.fault;
    EXPECT_EQ(read.profile->settings.size(), ProfileSettings().size());
}

TEST(ProfileWriter, WrittenDocumentReadsBackToTheSameValues) {
    Profile profile;
    profile.module = {5170, "HVX-5170B", "4.012.345", "v12.3"};
    profile.saved = "2026-12-15T18:40:00Z";
    std::uint32_t raw = 0xFFFFFFF0u;
    for (const ProfileSetting& setting : ProfileSettings()) {
        const std::uint32_t value = HvxSettingSize(setting.category, setting.setting) == 1 ? raw & 0xFF : raw;
        profile.settings.push_back({setting.category, setting.setting, value, "\xe2\x82\xac"});
        ++raw;
    }
    const std::string document = ProfileDocument(profile);
    const ProfileReadResult read = ReadProfile(document);
    ASSERT_TRUE(read.profile.has_value()) << read.fault << "\n" << document;
    ASSERT_EQ(read.profile->settings.size(), profile.settings.size());
    for (std::size_t i = 0; i < profile.settings.size(); ++i) {
        EXPECT_EQ(read.profile->settings[i].category, profile.settings[i].category);
        EXPECT_EQ(read.profile->settings[i].setting, profile.settings[i].setting);
        EXPECT_EQ(read.profile->settings[i].raw, profile.settings[i].raw);
    }
    EXPECT_EQ(read.profile->module.type, "HVX-5170B");
    EXPECT_EQ(read.profile->module.serialNumber, "4.012.345");
    // Only the unit's own address is marked as such.
    EXPECT_EQ(document.find("this_unit_only"), document.rfind("this_unit_only"));
}

TEST(ProfileFamily, AnotherModuleTypeIsNamed) {
    Profile profile;
    profile.module.family = 5130;
    EXPECT_EQ(FamilyFault(profile, 5130), "");
    EXPECT_EQ(FamilyFault(profile, 5170),
              "was saved from a module of type 5130; this module's type is 5170");
}

TEST(ProfileCompare, DifferencesComeInTheOrderTheyAreApplied) {
    // The file lists the tuner bandwidth before the tuner mode; the tuner
    // mode decides on it, so it is applied first.
    const ProfileReadResult read = ReadProfile(
        WithSettings(R"({"category": 144, "setting": 15, "raw": 40},)"
                     R"({"category": 144, "setting": 9, "raw": 1},)"
                     R"({"category": 1, "setting": 9, "raw": 58},)"
                     R"({"category": 144, "setting": 14, "raw": 1})"));
    ASSERT_TRUE(read.profile.has_value()) << read.fault;
    const std::vector<ProfileValue> module = {
        {0x90, 14, 3, ""}, {0x90, 15, 36, ""}, {0x90, 9, 1, ""}, {0x01, 9, 0x60, ""}, {0x90, 3, 5, ""}};

    const auto withoutAddress = Differences(*read.profile, module, false);
    ASSERT_EQ(withoutAddress.size(), 2u);
    EXPECT_EQ(withoutAddress[0].setting->setting, 14u);
    EXPECT_EQ(withoutAddress[0].fileRaw, 1u);
    EXPECT_EQ(withoutAddress[0].moduleRaw, 3u);
    EXPECT_EQ(withoutAddress[1].setting->setting, 15u);

    const auto withAddress = Differences(*read.profile, module, true);
    ASSERT_EQ(withAddress.size(), 3u);
    EXPECT_EQ(withAddress[2].setting->category, 0x01u);
    EXPECT_EQ(withAddress[2].fileRaw, 58u);
}

class WholeFileTest : public testing::Test {
protected:
    std::string Contents(const std::filesystem::path& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::size_t Entries() {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir),
                                                      std::filesystem::directory_iterator()));
    }

    ScratchDir scratch{"whole-file"};
    const std::filesystem::path& dir = scratch.Path();
};

TEST_F(WholeFileTest, ReplacesAnExistingFileWhole) {
    const auto path = dir / "rack.json";
    std::ofstream(path) << "the old profile, longer than the new one";
    EXPECT_EQ(WriteWholeFile(path.string(), "new"), "");
    EXPECT_EQ(Contents(path), "new");
    EXPECT_EQ(Entries(), 1u);   // no temporary file left
}

TEST_F(WholeFileTest, NewFileHasThePermissionsTheUmaskGives) {
    const mode_t old = umask(022);
    const auto path = dir / "rack.json";
    EXPECT_EQ(WriteWholeFile(path.string(), "x"), "");
    umask(old);
    EXPECT_EQ(std::filesystem::status(path).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read | std::filesystem::perms::others_read);
}

TEST_F(WholeFileTest, FailedReplaceLeavesTheTargetAndNoTemporaryFile) {
    // A folder in the way cannot be replaced by a file (even by root).
    const auto path = dir / "rack.json";
    std::filesystem::create_directory(path);
    std::ofstream(path / "inside") << "kept";
    const std::string fault = WriteWholeFile(path.string(), "new");
    EXPECT_NE(fault.find("cannot replace " + path.string() + ": Is a directory"), std::string::npos)
        << fault;
    EXPECT_EQ(Contents(path / "inside"), "kept");
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(WholeFileTest, MissingFolderIsNamed) {
    const auto path = dir / "no-such-folder" / "rack.json";
    const std::string fault = WriteWholeFile(path.string(), "new");
    EXPECT_NE(fault.find("cannot create " + path.string() + ".XXXXXX: No such file or directory"),
              std::string::npos)
        << fault;
}

}  // namespace
