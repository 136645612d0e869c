// Firmware uploads of each update type through the engine into the simulated
// module: the image must arrive intact, and a broken part sequence must fail.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "protocol/hvx_handler.h"
#include "tools/sim/loopback.h"
#include "tools/sim/sim_model.h"

namespace {

// The file the engine reads through its callback (whose context is the
// transport's, so the file lives here).
struct FirmwareFile {
    // The position outlives a test, so each upload sets the bytes and a zero position together
    // before it starts.
    std::vector<std::uint8_t> bytes;
    std::size_t position = 0;
} g_file;

// A read is served whole or not at all. With 1025 bytes, a read of 1024 and then one of 1 succeed,
// while a second read of 1024 fails and leaves the position where it was.
HvxResult ReadFirmware(void*, std::uint8_t* buffer, std::uint32_t count) {
    if (g_file.position + count > g_file.bytes.size()) return HVX_E_UPG_FILE_ERROR;
    std::memcpy(buffer, g_file.bytes.data() + g_file.position, count);
    g_file.position += count;
    return HVX_OK;
}

void IgnoreProgress(void*, std::uint32_t, std::int32_t) {}

std::vector<std::uint8_t> Image(std::size_t size) {
    // Seeded with the size, so an image of a given size has the same bytes in every run.
    std::mt19937 random(static_cast<unsigned>(size));
    std::vector<std::uint8_t> image(size);
    for (auto& byte : image) byte = static_cast<std::uint8_t>(random());
    // Smaller images have no room for two distinct places; from 3 bytes on, the start and the
    // middle differ (indexes 0 and 1 for size 3).
    if (size >= 3) {
        image[0] = 0x02;   // frame characters inside the image must survive too
        image[size / 2] = 0x03;
    }
    return image;
}

struct Family {
    const char* name;
    HvxSimOptions options;
    std::uint32_t updateType;
};

// The last number is the update type. Type 1 appears twice because firmware below 14 takes its
// parts in hex and 14 takes them packed; the 5170 needs mode 1, without which an upload is
// refused.
const Family kFamilies[] = {
    {"Type1Hex5130v13", {.moduleType = 5130, .firmwareVersion = 13}, 1},
    {"Type1Packed5130v14", {.moduleType = 5130, .firmwareVersion = 14}, 1},
    {"Type2On5170", {.moduleType = 5170, .mode = 1}, 2},
    {"Type3On5150", {.moduleType = 5150}, 3},
};

class Upload : public testing::TestWithParam<std::tuple<Family, std::size_t>> {};

TEST_P(Upload, ImageArrivesIntact) {
    const auto& [family, size] = GetParam();
    HvxSimOptions options = family.options;
    options.steady = true;
    options.imageOut = testing::TempDir() + "/sim_upload_" + family.name + "_" +
                       std::to_string(size) + ".bin";
    // A file left by an earlier run could otherwise pass for this upload's result.
    std::filesystem::remove(options.imageOut);
    HvxSimModel model(options);
    HvxSimLoopback line(model);
    line.Register();
    g_file = {Image(size), 0};

    ASSERT_EQ(HvxUpgradeFirmware(static_cast<std::int32_t>(size), family.updateType,
                                 &ReadFirmware, &IgnoreProgress),
              HVX_OK);
    // The image is checked twice, in the model's memory and in the file. The file is read while
    // the model still exists, so it must be complete by the time the upgrade call returns.
    EXPECT_TRUE(model.ReceivedImage() == g_file.bytes);
    std::ifstream written(options.imageOut, std::ios::binary);
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(written), {}};
    EXPECT_TRUE(file == g_file.bytes) << "image-out holds " << file.size() << " bytes";
}

// The sizes lie around a part of 1024 bytes: less than one, exactly one, one and a byte, and
// 307323 bytes, which is 300 full parts and 123 bytes more.
INSTANTIATE_TEST_SUITE_P(
    Families, Upload,
    testing::Combine(testing::ValuesIn(kFamilies),
                     testing::Values<std::size_t>(1, 7, 1024, 1025, 300 * 1024 + 123)),
    [](const testing::TestParamInfo<std::tuple<Family, std::size_t>>& info) {
        return std::string(std::get<0>(info.param).name) + "_" +
               std::to_string(std::get<1>(info.param));
    });

TEST(Upload, A5170InNormalOperationIsRefused) {
    // No mode is given here, so the module starts in its default one, unlike the 5170 of the table
    // above.
    HvxSimModel model(HvxSimOptions{.moduleType = 5170, .steady = true});
    HvxSimLoopback line(model);
    line.Register();
    g_file = {Image(100), 0};
    EXPECT_EQ(HvxUpgradeFirmware(100, 2, &ReadFirmware, &IgnoreProgress), HVX_E_INVALID_MODE);
}

// Sends full parts numbered as `order` says, by hand, then asks the module
// to check them; true when it accepts the upload.
class Sequence {
public:
    // Options is static because it is called before the object is complete.
    explicit Sequence(const Family& family) : m_family(family), m_model(Options(family)),
                                              m_line(m_model) {
        m_line.Register();
    }

    // Opens the upload in the way of its type, sends the parts, then asks for the verdict.
    bool Run(const std::vector<std::uint32_t>& order, std::uint32_t announcedParts) {
        switch (m_family.updateType) {
        case 1:
            EXPECT_EQ(HvxSetSetting(0x80, 4, 1), HVX_OK);
            // Type 1 alone is told the number of parts; for the others announcedParts has no
            // effect.
            EXPECT_EQ(HvxSetSetting(0x80, 7, static_cast<std::int32_t>(announcedParts)), HVX_OK);
            EXPECT_EQ(HvxSetSetting(0x80, 8, 1024), HVX_OK);
            EXPECT_EQ(HvxSetSetting(0x80, 9, 1024), HVX_OK);
            break;
        case 2:
            EXPECT_EQ(HvxSetSetting(0x85, 2, 1), HVX_OK);
            // The virtual clock is moved by the erase time, so that the first part comes after the
            // erase.
            m_line.Advance(m_model.Options().eraseMs);
            break;
        default:
            EXPECT_EQ(HvxSetSetting(0x86, 2, 0), HVX_OK);
            break;
        }
        for (std::uint32_t part : order) Send(part);
        std::uint32_t value = 0;
        switch (m_family.updateType) {
        case 1:
            EXPECT_EQ(HvxSetSetting(0x80, 3, 1), HVX_OK);
            EXPECT_EQ(HvxGetSetting(0x80, 6, &value), HVX_OK);
            // The verdicts have opposite senses: type 1 accepts with 0, type 2 with 1.
            return value == 0;
        case 2:
            EXPECT_EQ(HvxGetSetting(0x85, 4, &value), HVX_OK);
            return value == 1;
        default:
            EXPECT_EQ(HvxSetSetting(0x86, 2, 1), HVX_OK);
            Await(2);
            EXPECT_EQ(HvxSetSetting(0x86, 2, 2), HVX_OK);
            // Type 3 finishes in two steps, each waited for, and the status after the second
            // decides.
            return Await(4) == 4;
        }
    }

private:
    static HvxSimOptions Options(const Family& family) {
        HvxSimOptions options = family.options;
        options.steady = true;
        return options;
    }

    void Send(std::uint32_t part) {
        // Every byte of a part holds its number, so parts sent in another order are also different
        // data.
        std::vector<std::uint8_t> bytes(1024, static_cast<std::uint8_t>(part));
        const bool hex = m_family.updateType == 1 && m_family.options.firmwareVersion < 14;
        const std::size_t length = hex ? HvxHexEncodePart(bytes.data(), bytes.size(), HvxBlockBuffer())
                                       : HvxPackPart7(bytes.data(), bytes.size(), HvxBlockBuffer());
        const std::uint32_t setting = m_family.updateType == 1 ? 2 : m_family.updateType == 2 ? 3 : 7;
        const std::uint32_t category = m_family.updateType == 1 ? 0x80 : m_family.updateType == 2 ? 0x85 : 0x86;
        // The call gets a length but no data: the encoded part must already be in HvxBlockBuffer,
        // so encoding comes first.
        EXPECT_EQ(HvxSetBlock(category, setting, part, static_cast<std::int32_t>(length)), HVX_OK);
    }

    // Polls the type 3 status until it leaves its working value.
    std::uint32_t Await(std::uint32_t done) {
        std::uint32_t status = 0;
        // The working value is done - 1: Await(2) polls while the status is 1, Await(4) while it
        // is 3. Another value, a failure included, ends the wait at once. After ten polls the
        // working value itself is returned, which the comparison with done then rejects.
        for (int poll = 0; poll < 10; ++poll) {
            EXPECT_EQ(HvxGetSetting(0x86, 3, &status), HVX_OK);
            if (status != done - 1) return status;
        }
        return status;
    }

    // A reference, so the family must outlive this object; the test's parameter and kFamilies both
    // do. The model stands before the line that is built on it.
    const Family& m_family;
    HvxSimModel m_model;
    HvxSimLoopback m_line;
};

struct SequenceCase {
    const char* name;
    std::vector<std::uint32_t> order;
    bool accepted;
};

class PartSequences : public testing::TestWithParam<std::tuple<Family, SequenceCase>> {};

TEST_P(PartSequences, OnlyTheRightOrderPassesTheCheck) {
    const auto& [family, sequence] = GetParam();
    Sequence run(family);
    // Three parts are announced whatever the order holds, so "Repeated" sends one too many and
    // "None" sends nothing before the check.
    EXPECT_EQ(run.Run(sequence.order, 3), sequence.accepted);
}

INSTANTIATE_TEST_SUITE_P(
    Families, PartSequences,
    testing::Combine(testing::ValuesIn(kFamilies),
                     testing::Values(SequenceCase{"InOrder", {1, 2, 3}, true},
                                     SequenceCase{"Missing", {1, 3}, false},
                                     SequenceCase{"Swapped", {2, 1, 3}, false},
                                     SequenceCase{"Repeated", {1, 2, 2, 3}, false},
                                     SequenceCase{"StartsAtZero", {0, 1, 2}, false},
                                     SequenceCase{"None", {}, false})),
    [](const testing::TestParamInfo<std::tuple<Family, SequenceCase>>& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

TEST(PartSequences, Type1NoticesAPartLessThanAnnounced) {
    // The packed 5130. Parts 1 and 2 are in the right order, so nothing but the announced count of
    // 3 can give the missing one away.
    Sequence run(kFamilies[1]);
    EXPECT_FALSE(run.Run({1, 2}, 3));
}

}  // namespace
