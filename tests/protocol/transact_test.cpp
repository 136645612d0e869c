/*
 * Tests one exchange with the module: how a request becomes a frame, and how the reply to it is
 * checked and decoded. PrepareRead fills the shared HvxRequest record, HvxTransact works on it,
 * and the decoded header, size and checksum come back in that same record while the value bytes
 * land in replyArea. A FakeTransport takes the place of the line: Expect gives it the steps to
 * answer with, and comparing Log() with ExpectedLog() checks both the traffic and its order. Since
 * the record is global, a test that calls HvxTransact directly has to prepare it first.
 */
#include "protocol/hvx_handler.h"
#include "tests/protocol/fake_transport.h"
#include "tests/protocol/module_script.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace hvx::test;

// Both areas are larger than the longest value (1024 bytes) and the longest block (2052 bytes)
// that a row lets through, so the limits under test are the handler's and not those of these
// buffers.
std::array<std::uint8_t, 2100> replyArea;
std::array<std::uint8_t, 2100> requestData;

// The whole record is reset first, so nothing decoded by an earlier test can pass for a result of
// this one. valueSize goes in as the number of bytes expected, which sets the length of reply to
// wait for, and comes back as the number of bytes decoded. With replyInOrder 0 the last digit pair
// is stored first.
void PrepareRead(std::uint32_t category, std::uint32_t setting, std::int32_t valueSize, std::uint32_t replyInOrder = 0)
{
    HvxRequest = HvxRequestRecord{};
    HvxRequest.address = kHvxModuleAddress;
    HvxRequest.category = category;
    HvxRequest.setting = setting;
    HvxRequest.isRead = 1;
    HvxRequest.valueSize = valueSize;
    HvxRequest.replyInOrder = replyInOrder;
    // 0xEE marks bytes the decoder has not touched; ValueDecoding compares against it to find
    // writes past the end of a value.
    replyArea.fill(0xEE);
    HvxRequest.replyData = replyArea.data();
}

struct ChecksumCase {
    const char* name;
    std::string text;
    std::uint8_t checksum;
};

class Checksum : public testing::TestWithParam<ChecksumCase> {};

// The checksum is the two's complement of the low byte of the sum. The characters of "600105r" add
// up to 0x19E, and 0x100 - 0x9E gives 0x62.
TEST_P(Checksum, MakesTheRunAddUpToZero)
{
    const std::string& text = GetParam().text;
    EXPECT_EQ(HvxChecksum(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), GetParam().checksum);
}

// A sum that is a multiple of 0x100 gives checksum 0x00, just as no bytes do: 0x80 + 0x80 = 0x100.
INSTANTIATE_TEST_SUITE_P(Frames, Checksum,
                         testing::Values(ChecksumCase{"NoBytes", "", 0x00},
                                         ChecksumCase{"Read", "600105r", 0x62},
                                         ChecksumCase{"SumWrapsToZero", "\x80\x80", 0x00},
                                         ChecksumCase{"One", "\x01", 0xFF},
                                         ChecksumCase{"IndexedRead", "609003r0000", 0x9C},
                                         ChecksumCase{"Write", "600204w01", 0xFC}),
                         [](const auto& info) { return std::string(info.param.name); });

struct WorkedFrame {
    const char* name;
    std::function<HvxResult()> operation;
    std::vector<std::uint8_t> frame;
};

class WorkedFrameTest : public testing::TestWithParam<WorkedFrame> {};

TEST_P(WorkedFrameTest, IsSentByteForByte)
{
    FakeTransport fake;
    // The result is dropped because only the frame is judged here.
    GetParam().operation();
    // lastFrame is the frame meant by the row only if exactly one was sent, hence the ASSERT
    // before the comparison.
    ASSERT_EQ(fake.transmits, 1U);
    EXPECT_EQ(std::vector<std::uint8_t>(fake.lastFrame.begin(), fake.lastFrame.end()), GetParam().frame);
}

// At namespace scope, so the lambdas in the rows can take its address without a capture.
std::uint32_t scratch;

// A frame is STX (0x02), address 60, two hex digits each for category and setting, r or w, four
// more digits for an indexed category such as 0x90, the data, two checksum digits and ETX (0x03).
// The checksum covers what lies between STX and the checksum itself. The setting decides the width
// of a written value: 1 goes to (0x02, 4) as "01", while (0x90, 3) takes eight digits.
INSTANTIATE_TEST_SUITE_P(
    Frames, WorkedFrameTest,
    testing::Values(
        WorkedFrame{"ReadNotIndexed", [] { return HvxGetSetting(0x01, 5, &scratch); },
                    {0x02, 0x36, 0x30, 0x30, 0x31, 0x30, 0x35, 0x72, 0x36, 0x32, 0x03}},
        WorkedFrame{"ReadIndexed", [] { return HvxGetSetting(0x90, 3, &scratch); },
                    {0x02, '6', '0', '9', '0', '0', '3', 'r', '0', '0', '0', '0', '9', 'C', 0x03}},
        WorkedFrame{"WriteOneByte", [] { return HvxSetSetting(0x02, 4, 1); },
                    {0x02, '6', '0', '0', '2', '0', '4', 'w', '0', '1', 'F', 'C', 0x03}},
        WorkedFrame{"WriteFourBytesMostSignificantFirst", [] { return HvxSetSetting(0x90, 3, 0x12345678); },
                    {0x02, '6', '0', '9', '0', '0', '3', 'w', '0', '0', '0', '0', '1', '2', '3', '4', '5', '6',
                     '7', '8', 'F', '3', 0x03}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Transact, DecodesTheIndexedReplyExample)
{
    FakeTransport fake;
    // The reply is spelled out with its checksum instead of being built by Frame, so decoding is
    // measured against a fixed example: the covered characters add up to 0x3DA, and 0x100 - 0xDA
    // is 0x26. The literal is split because a \x escape would swallow the hex digits after it.
    fake.Expect({{"tx " + Printable(Frame("609003r0000")),
                  std::string("\x02" "609003R0000" "0000012C" "26" "\x03")}});
    std::uint32_t value = 0;
    EXPECT_EQ(HvxGetSetting(0x90, 3, &value), HVX_OK);
    EXPECT_EQ(value, 300U);
    EXPECT_EQ(HvxRequest.replyChecksum, 0x26U);
    EXPECT_EQ(fake.Log(), fake.ExpectedLog());
}

TEST(Transact, KeepsTheDecodedHeaderInTheRecord)
{
    FakeTransport fake;
    // Address 61 and sub-index 0102 differ from the 60 and 0000 that were sent, yet the reply is
    // accepted. These two are recorded without being compared, whereas a wrong category or setting
    // is refused, as the ReplyCheck rows show.
    fake.Expect({{"tx " + Printable(Frame("609005r0000")), Frame("619005R01020000012C")}});
    PrepareRead(0x90, 5, 4);
    EXPECT_EQ(HvxTransact(0), HVX_OK);
    EXPECT_EQ(HvxRequest.replyAddress, 0x61U);
    EXPECT_EQ(HvxRequest.replyCategory, 0x90U);
    EXPECT_EQ(HvxRequest.replySetting, 5U);
    EXPECT_EQ(HvxRequest.replyKind, 1U);
    EXPECT_EQ(HvxRequest.replySubIndex, 0x0102U);
    EXPECT_EQ(HvxRequest.valueSize, 4);
}

TEST(Transact, RunsTheYieldHookFourTimesAroundTheExchange)
{
    FakeTransport fake;
    fake.logYields = true;
    fake.logReceives = true;
    const Step read = Read(0x01, 5, 4, 7);
    // Two yields come before the frame, one between sending and receiving, and one after the
    // reply. The 19 characters asked for are STX, 7 header characters, 8 value digits, 2 checksum
    // digits and ETX.
    fake.Expect({{"yield"}, {"yield"}, read, {"yield"}, {"rx 19 300"}, {"yield"}});
    PrepareRead(0x01, 5, 4);
    EXPECT_EQ(HvxTransact(0), HVX_OK);
    EXPECT_EQ(fake.Log(), fake.ExpectedLog());
}

TEST(Transact, WithoutReplyReturnsAsSoonAsTheFrameIsSent)
{
    FakeTransport fake;
    fake.logYields = true;
    fake.logReceives = true;
    fake.Expect({{"yield"}, {"yield"}, Read(0x01, 5, 4, 7), {"yield"}});
    PrepareRead(0x01, 5, 4);
    // The step still offers a reply, but with argument 1 it is not fetched: the log has neither an
    // rx entry nor the fourth yield.
    EXPECT_EQ(HvxTransact(1), HVX_REPLY_IGNORED);
    EXPECT_EQ(fake.Log(), fake.ExpectedLog());
}

struct RegistrationCase {
    const char* name;
    bool transmit;
    bool receive;
    bool delay;
    HvxResult result;
};

class MissingTransport : public testing::TestWithParam<RegistrationCase> {};

TEST_P(MissingTransport, EndsBeforeTheYieldHook)
{
    FakeTransport fake;
    HvxTransport registration = fake.Registration();
    if (!GetParam().transmit) registration.transmit = nullptr;
    if (!GetParam().receive) registration.receive = nullptr;
    if (!GetParam().delay) registration.delay = nullptr;
    // Replaces the complete registration with the reduced one.
    HvxRegisterTransport(registration);
    PrepareRead(0x01, 5, 4);
    EXPECT_EQ(HvxTransact(0), GetParam().result);
    EXPECT_EQ(fake.yields, 0U);
    EXPECT_EQ(fake.transmits, 0U);
}

// Transmit is checked first, so a registration with nothing in it reports the transmit error. A
// missing delay gives the same result as a missing receive, so the result alone does not tell the
// two apart.
INSTANTIATE_TEST_SUITE_P(Transact, MissingTransport,
                         testing::Values(RegistrationCase{"Nothing", false, false, false, HVX_E_TXFUNC_NULL_PNTR},
                                         RegistrationCase{"Transmit", false, true, true, HVX_E_TXFUNC_NULL_PNTR},
                                         RegistrationCase{"Receive", true, false, true, HVX_E_RXFUNC_NULL_PNTR},
                                         RegistrationCase{"Delay", true, true, false, HVX_E_RXFUNC_NULL_PNTR}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each row reads a 4-byte setting, (0x01, 5) unless stated: the reply expected
// is 19 characters long.
struct ReplyCase {
    const char* name;
    std::optional<std::string> reply;
    HvxResult expected;
    // Rows are filled by position, so one that needs another category must also spell out the two
    // results before it. The receive result comes first here, while Step takes the transmit result
    // first; the test body swaps them.
    std::optional<HvxResult> receiveResult = std::nullopt;
    HvxResult transmitResult = HVX_OK;
    std::uint32_t category = 0x01;
    std::uint32_t setting = 5;
};

class ReplyCheck : public testing::TestWithParam<ReplyCase> {};

TEST_P(ReplyCheck, GivesTheResult)
{
    const ReplyCase& c = GetParam();
    FakeTransport fake;
    // The request is built from the row's own category and setting, so ReplyForOtherCategory asks
    // for 0x02 while its reply names 0x01.
    Step step{"tx " + Printable(Frame(Header(c.category, c.setting, 'r'))), c.reply, c.transmitResult, c.receiveResult};
    fake.Expect({step});
    PrepareRead(c.category, c.setting, 4);
    EXPECT_EQ(HvxTransact(0), c.expected);
    // A failed exchange must also leave just this one request in the log, which rules out a silent
    // retry.
    EXPECT_EQ(fake.Log(), fake.ExpectedLog());
}

// By index: 0 STX, 1-2 address, 3-4 category, 5-6 setting, 7 kind, 8-15 value digits, 16-17
// checksum, 18 ETX. The WithByte rows depend on these positions.
const std::string kGoodReply = Frame("600105R0000012C");

std::string WithByte(std::string text, std::size_t position, char byte)
{
    text[position] = byte;
    return text;
}

// A reply shorter than expected counts only if it is an error reply ending in ETX; one character
// after the ETX makes it a time-out. Kinds E and B fail in upper or lower case, while R, w and
// even X complete. Rows built by Frame have a matching checksum, so the odd field alone causes the
// result. WithByte keeps the old checksum, yet a misplaced ETX still reports an incomplete
// message, so framing is judged before the sum. An ETX at index 9 leaves one character after the
// header, too few for a checksum.
INSTANTIATE_TEST_SUITE_P(
    Transact, ReplyCheck,
    testing::Values(
        ReplyCase{"Accepted", kGoodReply, HVX_OK},
        ReplyCase{"TransmitFailureUnchanged", kGoodReply, HVX_E_TX_FAILED, std::nullopt, HVX_E_TX_FAILED},
        ReplyCase{"OtherTransmitResultUnchanged", kGoodReply, HVX_E_PORT_CLOSED, std::nullopt, HVX_E_PORT_CLOSED},
        ReplyCase{"NothingArrives", std::nullopt, HVX_E_RX_FAILED},
        ReplyCase{"OtherReceiveResultUnchanged", kGoodReply, HVX_E_PORT_CLOSED, HVX_E_PORT_CLOSED},
        ReplyCase{"PartOfTheReply", kGoodReply.substr(0, 12), HVX_E_TIME_OUT},
        ReplyCase{"ShortErrorReply", std::string("\x02" "600105E8F" "\x03"), HVX_E_ERROR_REPLY},
        ReplyCase{"ShortErrorReplyLowerCase", Frame("600105e"), HVX_E_ERROR_REPLY},
        ReplyCase{"ShortErrorReplyAndOneMore", std::string("\x02" "600105E8F" "\x03" "0"), HVX_E_TIME_OUT},
        ReplyCase{"ShortErrorReplyWithFourDigits", Frame("600105E0001"), HVX_E_ERROR_REPLY},
        ReplyCase{"ShortReplyOfOtherKind", Frame("600105R"), HVX_E_TIME_OUT},
        ReplyCase{"ShortErrorReplyIndexed", Frame("609003E0000"), HVX_E_ERROR_REPLY, std::nullopt, HVX_OK, 0x90, 3},
        ReplyCase{"ShortErrorReplyIndexedWithValue", Frame("609003E00000001"), HVX_E_ERROR_REPLY, std::nullopt,
                  HVX_OK, 0x90, 3},
        ReplyCase{"ErrorReplyOfFullLength", Frame("600105E0000000A"), HVX_E_ERROR_REPLY},
        ReplyCase{"BusyReply", Frame("600105B00000000"), HVX_E_BUSY_REPLY},
        ReplyCase{"BusyReplyLowerCase", Frame("600105b00000000"), HVX_E_BUSY_REPLY},
        ReplyCase{"WriteKindCompletes", Frame("600105w0000012C"), HVX_OK},
        ReplyCase{"UnknownKindCompletes", Frame("600105X0000012C"), HVX_OK},
        ReplyCase{"NoStx", WithByte(kGoodReply, 0, 'X'), HVX_E_INCOMPLETE_MSG},
        ReplyCase{"NoEtx", WithByte(kGoodReply, 18, 'X'), HVX_E_INCOMPLETE_MSG},
        ReplyCase{"EtxInsideTheHeader", WithByte(kGoodReply, 5, '\x03'), HVX_E_INCOMPLETE_MSG},
        ReplyCase{"EtxLeavesOneChecksumDigit", WithByte(kGoodReply, 9, '\x03'), HVX_E_INCOMPLETE_MSG},
        ReplyCase{"NonHexValueDigit", Frame("600105R0000G12C"), HVX_E_INCOMPLETE_MSG},
        ReplyCase{"NonHexChecksum", std::string("\x02" "600105R0000012C" "Z6" "\x03"), HVX_E_INCOMPLETE_MSG},
        ReplyCase{"NonHexCategory", Frame("600G05R0000012C"), HVX_E_INCOMPLETE_MSG},
        ReplyCase{"NonHexSubIndex", Frame("609003R00x00000012C"), HVX_E_INCOMPLETE_MSG, std::nullopt, HVX_OK, 0x90, 3},
        ReplyCase{"ChecksumMismatch", WithByte(kGoodReply, 16, 'F'), HVX_E_INCORRECT_CHECKSUM},
        ReplyCase{"ValueDigitChanged", WithByte(kGoodReply, 14, 'D'), HVX_E_INCORRECT_CHECKSUM},
        ReplyCase{"ReplyForOtherCategory", kGoodReply, HVX_E_INCORRECT_REPLY, std::nullopt, HVX_OK, 0x02, 5},
        ReplyCase{"ReplyForOtherSetting", Frame("600104R0000012C"), HVX_E_INCORRECT_REPLY},
        ReplyCase{"OtherAddressAccepted", Frame("610105R0000012C"), HVX_OK}),
    [](const auto& info) { return std::string(info.param.name); });

// Value digits decoded into bytes; the transport hands over short replies whole.
struct DecodeCase {
    const char* name;
    std::string digits;
    std::uint32_t replyInOrder;
    std::vector<std::uint8_t> bytes;
};

class ValueDecoding : public testing::TestWithParam<DecodeCase> {};

TEST_P(ValueDecoding, StoresThePairsInOrder)
{
    const DecodeCase& c = GetParam();
    FakeTransport fake;
    Step step{"tx " + Printable(Frame("600105r")), Frame("600105R" + c.digits)};
    // Lets receive succeed with fewer than the 19 characters asked for; otherwise a short reply
    // ends in a time-out, as in the PartOfTheReply row.
    step.receiveResult = HVX_OK;
    fake.Expect({step});
    PrepareRead(0x01, 5, 4, c.replyInOrder);
    ASSERT_EQ(HvxTransact(0), HVX_OK);
    // Four bytes are asked for in each row, but the record must end up with the count decoded,
    // such as 2 for "12C".
    EXPECT_EQ(HvxRequest.valueSize, static_cast<std::int32_t>(c.bytes.size()));
    std::vector<std::uint8_t> expected = c.bytes;
    expected.resize(6, 0xEE);   // nothing written beyond the decoded bytes
    EXPECT_EQ(std::vector<std::uint8_t>(replyArea.begin(), replyArea.begin() + 6), expected);
}

// With the last pair first, pairs are taken from the end, so "12C" gives 2C and then the lone 1 as
// 01. In order they are taken from the front, giving 12 and then the lone C as 0C.
INSTANTIATE_TEST_SUITE_P(
    Transact, ValueDecoding,
    testing::Values(DecodeCase{"LastPairFirst", "0000012C", 0, {0x2C, 0x01, 0x00, 0x00}},
                    DecodeCase{"InOrder", "0000012C", 1, {0x00, 0x00, 0x01, 0x2C}},
                    DecodeCase{"LowerCase", "00c0ffee", 0, {0xEE, 0xFF, 0xC0, 0x00}},
                    DecodeCase{"MixedCase", "aBcD", 1, {0xAB, 0xCD}},
                    DecodeCase{"OddCountFirstDigitAlone", "12C", 0, {0x2C, 0x01}},
                    DecodeCase{"OddCountInOrderLastDigitAlone", "12C", 1, {0x12, 0x0C}},
                    DecodeCase{"OneDigit", "7", 0, {0x07}},
                    DecodeCase{"NoDigits", "", 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Frames that cannot fit the 2064-byte frame buffer are refused unsent.
struct SizeCase {
    const char* name;
    std::uint32_t category;
    std::int32_t dataLength;
    std::uint32_t hexEncode;
    std::int32_t valueSize;
    std::uint32_t noReply;
    HvxResult expected;
    std::size_t frameLength;   // 0: nothing sent
};

class FrameBufferBound : public testing::TestWithParam<SizeCase> {};

TEST_P(FrameBufferBound, RefusesWhatDoesNotFit)
{
    const SizeCase& c = GetParam();
    FakeTransport fake;
    // Accepts any request but gives no reply, so HVX_E_RX_FAILED in a row means that the frame
    // passed the size check and was sent.
    fake.fallback = [](const std::string&) { return Step{}; };
    PrepareRead(c.category, 3, c.valueSize);
    // Turns the prepared read into a write, so that the data below goes into the frame.
    HvxRequest.isRead = 0;
    requestData.fill('A');
    HvxRequest.data = requestData.data();
    HvxRequest.dataLength = c.dataLength;
    HvxRequest.hexEncode = c.hexEncode;
    EXPECT_EQ(HvxTransact(c.noReply), c.expected);
    EXPECT_EQ(fake.lastFrame.size(), c.frameLength);
}

// The longest frame allowed is 2063 characters, one less than the buffer holds. An indexed frame
// has 15 characters around its data, leaving 2048; category 0x01 has 11, leaving 2052. Hex
// encoding doubles the data, so 1024 bytes fill the 2048. Doubling 0x7FFFFFFF does not fit a
// signed 32-bit length, so the check must not rest on such a product. The expected reply has the
// same limit, but only when one is awaited.
INSTANTIATE_TEST_SUITE_P(
    Transact, FrameBufferBound,
    testing::Values(SizeCase{"LongestBlock", 0x90, 2048, 0, 0, 0, HVX_E_RX_FAILED, 2063},
                    SizeCase{"BlockTooLong", 0x90, 2049, 0, 0, 0, HVX_E_INVALID_PARAMETER, 0},
                    SizeCase{"LongestBlockNotIndexed", 0x01, 2052, 0, 0, 0, HVX_E_RX_FAILED, 2063},
                    SizeCase{"BlockTooLongNotIndexed", 0x01, 2053, 0, 0, 0, HVX_E_INVALID_PARAMETER, 0},
                    SizeCase{"LongestHexData", 0x90, 1024, 1, 0, 0, HVX_E_RX_FAILED, 2063},
                    SizeCase{"HexDataTooLong", 0x90, 1025, 1, 0, 0, HVX_E_INVALID_PARAMETER, 0},
                    SizeCase{"HugeHexData", 0x90, 0x7FFFFFFF, 1, 0, 0, HVX_E_INVALID_PARAMETER, 0},
                    SizeCase{"LongestReply", 0x90, 0, 0, 1024, 0, HVX_E_RX_FAILED, 15},
                    SizeCase{"ReplyTooLong", 0x90, 0, 0, 1025, 0, HVX_E_INVALID_PARAMETER, 0},
                    SizeCase{"NegativeReplySize", 0x90, 0, 0, -1, 0, HVX_E_INVALID_PARAMETER, 0},
                    SizeCase{"ReplySizeIrrelevantWithoutReply", 0x90, 0, 0, 1025, 1, HVX_REPLY_IGNORED, 15},
                    SizeCase{"UnknownCategory", 0x05, 0, 0, 4, 0, HVX_E_INVALID_PARAMETER, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Transact, AsksForTheWholeExpectedReplyWithinTheCategoryTimeOut)
{
    FakeTransport fake;
    fake.logReceives = true;
    // An rx entry holds the length asked for and the time-out. The length follows from the value
    // width: one byte not indexed is 11 + 2 = 13, two bytes indexed 15 + 4 = 19, four bytes
    // indexed 15 + 8 = 23.
    fake.Expect({{"tx " + Printable(Frame("607F01r"))}, {"rx 13 5000"},
                 {"tx " + Printable(Frame("608001r0000"))}, {"rx 19 1100"},
                 {"tx " + Printable(Frame("609003r0000"))}, {"rx 23 300"},
                 {"tx " + Printable(Frame("600105r"))}, {"rx 19 300"}});
    std::uint32_t value = 0;
    // The steps hold no replies, so these reads cannot deliver a value; only the logged requests
    // count.
    HvxGetSetting(0x7F, 1, &value);
    HvxGetSetting(0x80, 1, &value);
    HvxGetSetting(0x90, 3, &value);
    HvxGetSetting(0x01, 5, &value);
    EXPECT_EQ(fake.Log(), fake.ExpectedLog());
}

}  // namespace
