// The simulated module's frames: what it answers, how long, with which kind.
#include <gtest/gtest.h>

#include <cstdio>

#include "protocol/hvx_handler.h"
#include "tests/sim/sim_frames.h"
#include "tools/sim/sim_model.h"

namespace {

// Passes request frames straight to the model's Handle, with the time in milliseconds as its
// second argument, and compares the reply bytes; neither engine nor loopback takes part. Requests
// are written as text that Frame turns into bytes, and Body checks a reply's checksum before it
// strips the framing, so the tables show only readable text. One test walks the whole catalogue
// for three module types, and the others use fixed requests, blocks of data and an erase that
// takes time. Each test builds its own model, so a write in one cannot affect another.
std::string ReadText(std::uint32_t category, std::uint32_t setting) {
    char text[16];
    const HvxCategoryInfo* row = HvxFindCategory(category);
    // An indexed category needs a four-digit sub-index: category 0x90, setting 3 gives
    // "609003r0000", while 0x01, setting 5 gives "600105r". The longer form takes 12 characters
    // with its terminator.
    std::snprintf(text, sizeof text, "60%02X%02Xr%s", category, setting,
                  row != nullptr && row->indexed != 0 ? "0000" : "");
    return text;
}

// A reply's checksum must cover the characters between STX and itself.
bool ChecksumHolds(const std::vector<std::uint8_t>& reply) {
    // STX, two checksum digits and ETX make four bytes. With fewer, the unsigned size - 4 below
    // would wrap round.
    if (reply.size() < 4) return false;
    char sum[3];
    // Upper-case digits are required: a reply with a lower-case checksum fails the comparison.
    std::snprintf(sum, sizeof sum, "%02X", HvxChecksum(reply.data() + 1, reply.size() - 4));
    return reply[reply.size() - 3] == static_cast<std::uint8_t>(sum[0]) &&
           reply[reply.size() - 2] == static_cast<std::uint8_t>(sum[1]);
}

// The reply without STX, checksum and ETX; "" for silence.
std::string Body(const std::vector<std::uint8_t>& reply) {
    if (reply.empty()) return "";
    // EXPECT and not ASSERT, because ASSERT needs a function that returns void.
    EXPECT_TRUE(ChecksumHolds(reply));
    return std::string(reply.begin() + 1, reply.end() - 3);
}

// Any type other than 5130 and 5170 falls through to 0x86, which in this suite means 5150.
std::uint32_t OwnUpgradeCategory(std::uint32_t moduleType) {
    return moduleType == 5130 ? 0x80 : moduleType == 5170 ? 0x85 : 0x86;
}

class EveryModuleType : public testing::TestWithParam<std::uint32_t> {};

TEST_P(EveryModuleType, EveryCatalogueSettingAnswersAReadWithItsSize) {
    HvxSimModel model(HvxSimOptions{.moduleType = GetParam(), .steady = true});
    for (const HvxSettingInfo& row : HvxSettingsCatalogue()) {
        SCOPED_TRACE(ReadText(row.category, row.setting));
        const auto reply = model.Handle(Frame(ReadText(row.category, row.setting)), 0).bytes;
        // The upgrade categories of the other module types are in the catalogue too, but this
        // module must refuse them with E.
        const bool foreignUpgrade = (row.category == 0x80 || row.category == 0x85 ||
                                     row.category == 0x86) &&
                                    row.category != OwnUpgradeCategory(GetParam());
        // STX, "60", two digits each for category and setting, and the command letter make 8; a
        // sub-index adds 4.
        const std::size_t header = HvxFindCategory(row.category)->indexed != 0 ? 12 : 8;
        ASSERT_FALSE(reply.empty());
        ASSERT_TRUE(ChecksumHolds(reply));
        if (foreignUpgrade) {
            EXPECT_EQ(reply[7], 'E');
            EXPECT_EQ(reply.size(), header + 3);
        } else {
            const auto size = static_cast<std::size_t>(HvxSettingSize(row.category, row.setting));
            EXPECT_EQ(reply[7], 'R');
            // Two hex digits for each byte, then checksum and ETX. The four-byte setting 0x90/3
            // gives 12 + 8 + 3 = 23 bytes.
            EXPECT_EQ(reply.size(), header + 2 * size + 3);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Types, EveryModuleType, testing::Values(5130u, 5150u, 5170u),
                         [](const testing::TestParamInfo<std::uint32_t>& info) {
                             return "Type" + std::to_string(info.param);
                         });

struct FrameCase {
    const char* name;
    std::vector<std::uint8_t> request;
    std::string reply;   // without STX, checksum, ETX; "" for silence
};

std::vector<std::uint8_t> WithWrongChecksum(std::vector<std::uint8_t> frame) {
    // Changes the last checksum digit, which stands just before ETX, to one that is sure to
    // differ.
    frame[frame.size() - 2] = frame[frame.size() - 2] == '0' ? '1' : '0';
    return frame;
}

class Frames : public testing::TestWithParam<FrameCase> {};

TEST_P(Frames, AnswerAsTheProtocolSays) {
    HvxSimModel model(HvxSimOptions{.steady = true});
    EXPECT_EQ(Body(model.Handle(GetParam().request, 0).bytes), GetParam().reply);
}

std::vector<std::uint8_t> Truncated(std::vector<std::uint8_t> frame) {
    frame.pop_back();
    return frame;
}

// A frame that is damaged or whose header cannot be read gets silence; a readable one that asks
// for something impossible gets E, with the sub-index repeated if the category is indexed. Values
// are big-endian hex: 00001432 is 5170 and 00118C30 is 1150000. A lower-case request is still
// answered in upper case.
INSTANTIATE_TEST_SUITE_P(
    Module, Frames,
    testing::Values(
        FrameCase{"ReadOfType", Frame("600105r"), "600105R00001432"},
        FrameCase{"IndexedRead", Frame("609003r0000"), "609003R000000118C30"},
        FrameCase{"SubIndexEchoed", Frame("609003r00A5"), "609003R00A500118C30"},
        FrameCase{"LowerCaseDigitsTaken", Frame("60900er0000"), "60900ER000003"},
        FrameCase{"SmallWriteEchoesTheValue", Frame("600109w3A"), "600109W3A"},
        FrameCase{"WriteOfAFourByteSetting", Frame("609003w0000001380D0"), "609003W0000001380D0"},
        FrameCase{"WideWriteEchoed", Frame("600308w00112233445566778899AABBCCDDEEFF"),
                  "600308W00112233445566778899AABBCCDDEEFF"},
        FrameCase{"BlockToAnOrdinarySettingHalfItsLength", Frame("609003w0000000000011234"),
                  "609003W0000000000011234"},
        FrameCase{"ReadOnlySettingRefused", Frame("600105w00001432"), "600105E"},
        FrameCase{"ValueOutOfRangeRefused", Frame("600109w80"), "600109E"},
        FrameCase{"FrequencyOutsideTheBandRefused", Frame("609003w000000000064"), "609003E0000"},
        FrameCase{"SettingNotInTheCatalogue", Frame("608202r0000"), "608202E0000"},
        FrameCase{"GapInTheNumbering", Frame("609002r0000"), "609002E0000"},
        FrameCase{"UnknownCategory", Frame("600501r"), "600501E"},
        FrameCase{"UnknownCommandLetter", Frame("600105x"), "600105E"},
        FrameCase{"ReadCarryingData", Frame("600105r00"), "600105E"},
        FrameCase{"BadChecksumSilent", WithWrongChecksum(Frame("600105r")), ""},
        FrameCase{"NoEtxSilent", Truncated(Frame("600105r")), ""},
        FrameCase{"TooShortSilent", std::vector<std::uint8_t>{0x02, '6', '0', 0x03}, ""},
        FrameCase{"NonHexHeaderSilent", Frame("6G0105r"), ""},
        FrameCase{"IndexedFrameWithoutSubIndexSilent", Frame("609003r"), ""}),
    [](const testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

TEST(Frames, WriteReadBackReturnsTheNewValue) {
    HvxSimModel model(HvxSimOptions{.steady = true});
    // After the sub-index come seven characters, 0013800, where a four-byte value takes eight. The
    // reply carries 7 / 2 = 3 bytes, the digits 001380, and the next read must still find 1150000.
    ASSERT_EQ(Body(model.Handle(Frame("609003w00000013800"), 0).bytes), "609003W0000001380")
        << "seven bytes are a block: acknowledged with three, the value left alone";
    ASSERT_EQ(Body(model.Handle(Frame("609003r0000"), 0).bytes), "609003R000000118C30");
    ASSERT_EQ(Body(model.Handle(Frame("609003w0000001380D0"), 0).bytes), "609003W0000001380D0");
    EXPECT_EQ(Body(model.Handle(Frame("609003r0000"), 0).bytes), "609003R0000001380D0");
}

struct BlockCase {
    const char* name;
    // Set for each row because the answer depends on the module: the same 608503w request is
    // accepted by a 5170 in mode 1 and refused by a 5150.
    HvxSimOptions options;
    std::string request;
    // Raw bytes placed after the request text, since packed data such as 0x81 0x80 cannot be
    // written as hex digits there.
    std::vector<std::uint8_t> data;
    std::string reply;
};

class Blocks : public testing::TestWithParam<BlockCase> {};

// An accepted block is not echoed. The file part is acknowledged with two bytes after the
// sub-index, the other accepted blocks with the sub-index alone.
TEST_P(Blocks, AcknowledgeWithTheSizeTheEngineExpects) {
    HvxSimModel model(GetParam().options);
    EXPECT_EQ(Body(model.Handle(Frame(GetParam().request, GetParam().data), 0).bytes),
              GetParam().reply);
}

// One byte 0x01 packed is 0x81 0x80; hex-coded it is "01".
INSTANTIATE_TEST_SUITE_P(
    Module, Blocks,
    testing::Values(
        BlockCase{"FilePartTwoBytes", {.moduleType = 5130, .firmwareVersion = 13},
                  "608002w0001", {'0', '1'}, "608002W00010001"},
        BlockCase{"ProgrammingDataNone", {.moduleType = 5170, .mode = 1},
                  "608503w0001", {0x81, 0x80}, "608503W0001"},
        BlockCase{"TransmitNone", {.moduleType = 5150}, "608607w0001", {0x81, 0x80},
                  "608607W0001"},
        BlockCase{"ProgrammingDataOfA5150Refused", {.moduleType = 5150}, "608503w0001",
                  {0x81, 0x80}, "608503E0001"},
        BlockCase{"TransmitOfA5170Refused", {.moduleType = 5170}, "608607w0001", {0x81, 0x80},
                  "608607E0001"}),
    [](const testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.name); });

TEST(Frames, ErasingModuleAnswersBusyWithTheNormalLengthAndReportsBusy) {
    HvxSimModel model(HvxSimOptions{.moduleType = 5170, .mode = 1, .eraseMs = 100});
    // Starts the erase at time 0, so with eraseMs = 100 the module is busy at 10 and ready again
    // at exactly 100.
    ASSERT_EQ(Body(model.Handle(Frame("608502w000001"), 0).bytes), "608502W000001");
    // The busy answer has B in place of R and a zero byte in place of the value, which keeps it as
    // long as the normal answer at the end of the test.
    EXPECT_EQ(Body(model.Handle(Frame("608501r0000"), 10).bytes), "608501B000000");
    // This setting answers normally during the erase and is how the busy state can be polled: 01
    // while it runs, 00 afterwards.
    EXPECT_EQ(Body(model.Handle(Frame("60010Cr"), 10).bytes), "60010CR01");
    EXPECT_EQ(Body(model.Handle(Frame("60010Cr"), 100).bytes), "60010CR00");
    EXPECT_EQ(Body(model.Handle(Frame("608501r0000"), 100).bytes), "608501R000001");
}

}  // namespace
