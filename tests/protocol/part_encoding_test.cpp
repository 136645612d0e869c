#include "protocol/hvx_handler.h"
#include "tests/protocol/module_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Pack(const Bytes& part)
{
    Bytes out(HvxPackedLength(part.size()) + 8, 0x00);
    out.resize(HvxPackPart7(part.data(), part.size(), out.data()));
    return out;
}

struct PackCase {
    const char* name;
    Bytes part;
    Bytes packed;
};

class Packing : public testing::TestWithParam<PackCase> {};

TEST_P(Packing, SpreadsEachGroupOverSevenBitSlices)
{
    EXPECT_EQ(Pack(GetParam().part), GetParam().packed);
    EXPECT_EQ(HvxPackedLength(GetParam().part.size()), GetParam().packed.size());
}

INSTANTIATE_TEST_SUITE_P(
    PartEncoding, Packing,
    testing::Values(PackCase{"Example", {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0xFF, 0x80},
                             {0x81, 0x84, 0x8C, 0xA0, 0xD0, 0xC0, 0xC1, 0x83, 0xFF, 0x81, 0x82}},
                    PackCase{"OneByte", {0xFF}, {0xFF, 0x81}},
                    PackCase{"SevenBytes", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                             {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
                    PackCase{"ZerosStayAboveTheFrameCharacters", {0x00, 0x00, 0x02, 0x03}, {0x80, 0x80, 0x88, 0x98, 0x80}},
                    PackCase{"Empty", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PartEncoding, FullPartMatchesABitStreamPackingAndStaysFrameSafe)
{
    std::string part;
    for (int i = 0; i < 1024; ++i) {
        part += static_cast<char>((i * 37 + 11) & 0xFF);
    }
    const std::string reference = hvx::test::Packed(part);
    const Bytes packed = Pack(Bytes(part.begin(), part.end()));
    EXPECT_EQ(packed.size(), 1171U);
    EXPECT_EQ(std::string(packed.begin(), packed.end()), reference);
    EXPECT_TRUE(std::all_of(packed.begin(), packed.end(), [](std::uint8_t b) { return b >= 0x80; }));
}

struct HexCase {
    Bytes part;
    std::string text;
};

class HexEncoding : public testing::TestWithParam<HexCase> {};

TEST_P(HexEncoding, WritesTwoUpperCaseDigitsPerByteFirstByteFirst)
{
    std::array<std::uint8_t, 16> out{};
    const std::size_t length = HvxHexEncodePart(GetParam().part.data(), GetParam().part.size(), out.data());
    EXPECT_EQ(std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(length)), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(PartEncoding, HexEncoding,
                         testing::Values(HexCase{{0xAB}, "AB"}, HexCase{{0x01, 0x02, 0xFE}, "0102FE"},
                                         HexCase{{}, ""}),
                         [](const testing::TestParamInfo<HexCase>& info) {
                             return info.param.text.empty() ? std::string("NoBytes") : "Bytes" + info.param.text;
                         });

}  // namespace
