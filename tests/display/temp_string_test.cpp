#include "display/temp_string.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TempStringTest, FormatsWideArguments) {
    const std::wstring version = L"1.0.0.1";
    EXPECT_EQ(TempString(L"%ls v%ls", L"HVX-5170B Utility", version.c_str()).str(),
              L"HVX-5170B Utility v1.0.0.1");
}

struct LengthCase {
    std::size_t input;
    std::size_t kept;
};

class TempStringLengthTest : public testing::TestWithParam<LengthCase> {};

// A text longer than the buffer is cut to 1022 characters, never refused or
// left half-written; shorter texts stay whole.
TEST_P(TempStringLengthTest, KeepsAtMost1022Characters) {
    const std::wstring input(GetParam().input, L'x');
    const std::wstring text = TempString(L"%ls!", input.c_str()).str();
    ASSERT_EQ(text.size(), GetParam().kept);
    std::wstring expected = input + L"!";
    expected.resize(GetParam().kept);
    EXPECT_EQ(text, expected);
}

INSTANTIATE_TEST_SUITE_P(Lengths, TempStringLengthTest,
                         testing::Values(LengthCase{1020, 1021}, LengthCase{1021, 1022},
                                         LengthCase{1022, 1022}, LengthCase{1023, 1022},
                                         LengthCase{5000, 1022}),
                         [](const testing::TestParamInfo<LengthCase>& info) {
                             return "Length" + std::to_string(info.param.input);
                         });

}  // namespace
