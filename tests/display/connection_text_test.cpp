#include "display/connection_text.h"

#include "tests/test_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct OpenCase {
    int result;
    std::wstring text;
};

class OpenPortResultTextTest : public testing::TestWithParam<OpenCase> {};

TEST_P(OpenPortResultTextTest, NamesResult) {
    EXPECT_EQ(OpenPortResultText(GetParam().result), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Results, OpenPortResultTextTest,
                         testing::Values(OpenCase{0, L"COM port opened successfully!"},
                                         OpenCase{-1, L"Can't open COM port"},
                                         OpenCase{-2, L"Error: Can't retrieve COM-port settings!"},
                                         OpenCase{-3, L"Error: Can't write COM-port settings!"},
                                         OpenCase{-4, L"Error: Can't retrieve COM-port timing!"},
                                         OpenCase{-5, L"Error: Can't write COM-port timing!"},
                                         OpenCase{-6, L"UNKNOWN"}, OpenCase{1, L"UNKNOWN"}),
                         [](const testing::TestParamInfo<OpenCase>& info) {
                             return "Result" + NumberName(info.param.result) + "_" + CaseName(info.param.text);
                         });

TEST(ConnectionTextTest, ModeFieldNamesOnlyTheTwoModes) {
    EXPECT_EQ(ModeFieldText(0), L"Normal operation");
    EXPECT_EQ(ModeFieldText(1), L"Firmware upgrade");
    EXPECT_EQ(ModeFieldText(-1), L"");
    EXPECT_EQ(ModeFieldText(-3), L"");
}

TEST(ConnectionTextTest, AttemptTextsCarryTheirNumbers) {
    EXPECT_EQ(ModeReadAttemptText(2), L"Try to read mode (cat 1, setting 1) - Attempt 2");
    EXPECT_EQ(ModeReadFailedText(3), L"Time out while reading mode - 3");
}

struct ErrorCase {
    HvxResult code;
    std::wstring name;
};

class HandlerErrorTextTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(HandlerErrorTextTest, NamesCode) {
    EXPECT_EQ(HandlerErrorText(GetParam().code),
              L"An error occurred during communication with the HVX-51xx device.\n"
              L"HvxHandler error code: " +
                  GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Codes, HandlerErrorTextTest,
                         testing::Values(ErrorCase{HVX_E_TIME_OUT, L"HVX_E_TIME_OUT"},
                                         ErrorCase{HVX_REPLY_IGNORED, L"HVX_REPLY_IGNORED"},
                                         ErrorCase{kHvxValueTooWide, L"UNKOWN"},
                                         ErrorCase{-1, L"UNKOWN"}),
                         [](const testing::TestParamInfo<ErrorCase>& info) {
                             return "Code" + NumberName(info.param.code) + "_" + CaseName(info.param.name);
                         });

}  // namespace
