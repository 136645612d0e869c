#include "protocol/hvx_handler.h"
#include "tests/protocol/fake_transport.h"
#include "tests/protocol/module_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

namespace {

using namespace hvx::test;

struct ReadCase {
    const char* name;
    std::uint32_t category;
    std::uint32_t setting;
    std::string replyBody;
    std::optional<HvxResult> receiveResult;
    HvxResult expected;
    std::uint32_t value;
};

class GetSetting : public testing::TestWithParam<ReadCase> {};

TEST_P(GetSetting, ReadsTheValueZeroExtended)
{
    const ReadCase& c = GetParam();
    FakeTransport fake;
    fake.Expect({{"tx " + Printable(Frame(Header(c.category, c.setting, 'r'))), Frame(c.replyBody), HVX_OK,
                  c.receiveResult}});
    std::uint32_t value = 0xDEADBEEF;
    EXPECT_EQ(HvxGetSetting(c.category, c.setting, &value), c.expected);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(fake.Log(), fake.ExpectedLog());
}

INSTANTIATE_TEST_SUITE_P(
    Settings, GetSetting,
    testing::Values(ReadCase{"OneByte", 0x91, 1, "609101R00007F", std::nullopt, HVX_OK, 127},
                    ReadCase{"OneByteNotSigned", 0x91, 1, "609101R0000FF", std::nullopt, HVX_OK, 255},
                    ReadCase{"TwoBytes", 0x80, 1, "608001R0000FFFE", std::nullopt, HVX_OK, 0xFFFE},
                    ReadCase{"FourBytes", 0x01, 5, "600105R0000141A", std::nullopt, HVX_OK, 5146},
                    ReadCase{"NoValueDigits", 0x01, 5, "600105R", HVX_OK, HVX_GOT_NO_DATA, 0},
                    ReadCase{"FewerValueBytes", 0x01, 5, "600105R141A", HVX_OK, HVX_GOT_LESS_DATA, 5146},
                    ReadCase{"BusyReplyKeepsTheDecodedBytes", 0x01, 5, "600105B00000001", std::nullopt,
                             HVX_E_BUSY_REPLY, 1},
                    ReadCase{"ErrorReplyOfFullLengthKeepsTheBytes", 0x01, 5, "600105E00000002", std::nullopt,
                             HVX_E_ERROR_REPLY, 2},
                    ReadCase{"ShortErrorReplyClears", 0x01, 5, "600105E", std::nullopt, HVX_E_ERROR_REPLY, 0},
                    ReadCase{"ShortReplyTimesOut", 0x01, 5, "600105R141A", std::nullopt, HVX_E_TIME_OUT, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Settings, GetSettingRefusesUnsuitableSettingsUnsent)
{
    FakeTransport fake;
    std::uint32_t value = 77;
    EXPECT_EQ(HvxGetSetting(0x03, 6, &value), HVX_E_INVALID_PARAMETER);   // 6-byte MAC address
    EXPECT_EQ(HvxGetSetting(0x92, 7, &value), HVX_E_INVALID_PARAMETER);   // 8 bytes
    EXPECT_EQ(HvxGetSetting(0x82, 2, &value), HVX_E_INVALID_PARAMETER);   // not catalogued
    EXPECT_EQ(value, 77U);
    EXPECT_EQ(HvxGetSetting(0x01, 5, nullptr), HVX_E_INVALID_PARAMETER);
    EXPECT_EQ(fake.transmits, 0U);
}

TEST(Settings, GetSetting64ReadsStatisticsOfUpToEightBytes)
{
    FakeTransport fake;
    fake.Expect({Read(0x92, 7, 8, 0x0123456789ABCDEFULL), Read(0x92, 1, 4, 0xFFFFFFF6)});
    std::uint64_t value = ~0ULL;
    EXPECT_EQ(HvxGetSetting64(7, &value), HVX_OK);
    EXPECT_EQ(value, 0x0123456789ABCDEFULL);
    value = ~0ULL;
    EXPECT_EQ(HvxGetSetting64(1, &value), HVX_OK);
    EXPECT_EQ(value, 0xFFFFFFF6ULL);   // both halves cleared, not sign-extended
    EXPECT_EQ(fake.Log(), fake.ExpectedLog());
    EXPECT_EQ(HvxGetSetting64(15, &value), HVX_E_INVALID_PARAMETER);
    EXPECT_EQ(HvxGetSetting64(7, nullptr), HVX_E_INVALID_PARAMETER);
    EXPECT_EQ(fake.transmits, 2U);
}

struct WriteCase {
    const char* name;
    std::uint32_t category;
    std::uint32_t setting;
    std::int32_t value;
    HvxResult expected;
    std::string sentDigits;   // empty: nothing sent
};

class SetSetting : public testing::TestWithParam<WriteCase> {};

TEST_P(SetSetting, SendsTheLowBytesOrRefusesTooWideValues)
{
    const WriteCase& c = GetParam();
    FakeTransport fake;
    if (!c.sentDigits.empty()) {
        fake.Expect({{"tx " + Printable(Frame(Header(c.category, c.setting, 'w') + c.sentDigits)),
                      Frame(Header(c.category, c.setting, 'W') + c.sentDigits)}});
    }
    EXPECT_EQ(HvxSetSetting(c.category, c.setting, c.value), c.expected);
    EXPECT_EQ(fake.Log(), fake.ExpectedLog());
}

INSTANTIATE_TEST_SUITE_P(
    Settings, SetSetting,
    testing::Values(WriteCase{"OneByte255", 0x90, 9, 255, HVX_OK, "FF"},
                    WriteCase{"OneByte256", 0x90, 9, 256, kHvxValueTooWide, ""},
                    WriteCase{"OneByteMinusOne", 0x90, 9, -1, HVX_OK, "FF"},
                    WriteCase{"TwoBytes65535", 0x81, 10, 65535, HVX_OK, "FFFF"},
                    WriteCase{"TwoBytes65536", 0x81, 10, 65536, kHvxValueTooWide, ""},
                    WriteCase{"TwoBytesMinusTwo", 0x81, 10, -2, HVX_OK, "FFFE"},
                    WriteCase{"FourBytesAnyValue", 0x90, 3, -2, HVX_OK, "FFFFFFFE"},
                    WriteCase{"FourBytesMostSignificantFirst", 0x90, 5, 27500000, HVX_OK, "01A39DE0"},
                    WriteCase{"SixBytes", 0x03, 6, 1, HVX_E_INVALID_PARAMETER, ""},
                    WriteCase{"NotCatalogued", 0x90, 2, 1, HVX_E_INVALID_PARAMETER, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Settings, SetSettingAcceptsAnAcknowledgementOfAnyLength)
{
    FakeTransport fake;
    Step step{"tx " + Printable(Frame("609003w000000000064")), Frame("609003W0000")};
    step.receiveResult = HVX_OK;
    fake.Expect({step});
    EXPECT_EQ(HvxSetSetting(0x90, 3, 100), HVX_OK);
}

TEST(Settings, RebootIsSentWithoutWaitingForAReply)
{
    FakeTransport fake;
    fake.logReceives = true;
    fake.Expect({{"tx " + Printable(Frame("600305w01"))}});
    EXPECT_EQ(HvxSetSetting(0x03, 5, 1), HVX_REPLY_IGNORED);
    EXPECT_EQ(fake.Log(), fake.ExpectedLog());
}

struct BlockCase {
    const char* name;
    std::uint32_t category;
    std::uint32_t setting;
    std::int32_t length;
    HvxResult expected;
    std::string receive;   // empty: nothing sent
};

class SetBlock : public testing::TestWithParam<BlockCase> {};

TEST_P(SetBlock, SendsTheBufferAsItIs)
{
    const BlockCase& c = GetParam();
    FakeTransport fake;
    fake.logReceives = true;
    const std::string data(c.length > 0 ? static_cast<std::size_t>(c.length) : 0, '\x81');
    std::copy(data.begin(), data.end(), HvxBlockBuffer());
    if (!c.receive.empty()) {
        fake.Expect({{"tx " + Printable(Frame(Header(c.category, c.setting, 'w', 0x1234) + data))}, {c.receive}});
    }
    EXPECT_EQ(HvxSetBlock(c.category, c.setting, 0x51234, c.length), c.expected);
    EXPECT_EQ(fake.Log(), fake.ExpectedLog());
}

INSTANTIATE_TEST_SUITE_P(
    Settings, SetBlock,
    testing::Values(BlockCase{"LengthZero", 0x85, 3, 0, HVX_E_INVALID_PARAMETER, ""},
                    BlockCase{"LengthNegative", 0x85, 3, -5, HVX_E_INVALID_PARAMETER, ""},
                    BlockCase{"Length2049", 0x85, 3, 2049, HVX_E_INVALID_PARAMETER, ""},
                    BlockCase{"Length2048", 0x85, 3, 2048, HVX_E_RX_FAILED, "rx 15 600"},
                    BlockCase{"FilePartAcknowledgesTwoBytes", 0x80, 2, 10, HVX_E_RX_FAILED, "rx 19 1100"},
                    BlockCase{"TransmitAcknowledgesNothing", 0x86, 7, 10, HVX_E_RX_FAILED, "rx 15 600"},
                    BlockCase{"OtherSettingsAcknowledgeHalfTheLength", 0x93, 2, 11, HVX_E_RX_FAILED, "rx 25 300"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Settings, LongestBlockIsOneFrameOf2063Bytes)
{
    FakeTransport fake;
    std::fill_n(HvxBlockBuffer(), kHvxMaxBlockLength, '\x80');
    HvxSetBlock(0x85, 3, 1, kHvxMaxBlockLength);
    EXPECT_EQ(fake.lastFrame.size(), 2063U);
}

}  // namespace
