// What a person types into the writable fields reaches the module exactly as
// the field's number reading and the setting's width say: checked on the
// frames the simulator received, not on what the program believes it sent.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "panels/panel_flows.h"
#include "tests/reliability/connected_line.h"
#include "tests/reliability/line_view.h"
#include "tests/reliability/processes.h"

namespace {

struct WritableField {
    int button;
    int field;
    std::uint32_t category;
    std::uint32_t setting;
    int size;   // bytes
};

void PrintTo(const WritableField& field, std::ostream* out) { *out << "field " << field.field; }

const WritableField kFields[] = {
    {1074, 1073, 0x02, 3, 1},  {1021, 1018, 0x90, 3, 4},  {1023, 1022, 0x90, 5, 4},
    {1036, 1035, 0x90, 9, 1},  {1044, 1043, 0x90, 10, 1}, {1042, 1039, 0x90, 11, 1},
    {1047, 1045, 0x90, 12, 1}, {1025, 1024, 0x90, 15, 1}, {1014, 1013, 0x90, 14, 1},
};

struct Entry {
    const char* name;
    std::wstring text;
    std::int64_t number;   // what the field reads the text as
};

const Entry kEntries[] = {
    {"Empty", L"", 0},
    {"Blanks", L"   ", 0},
    {"BlanksBeforeNumber", L"  42", 42},
    {"Plus", L"+7", 7},
    {"Minus", L"-1", -1},
    {"SignAlone", L"-", 0},
    {"Letters", L"abc", 0},
    {"NumberThenLetters", L"12abc", 12},
    {"Hex", L"0x1F", 31},
    {"HexLowerDigits", L"0x1f", 31},
    {"UpperPrefix", L"0X1F", 0},
    {"BlankBeforeHex", L" 0x1F", 0},
    {"PrefixAlone", L"0x", 0},
    {"ThousandsSeparator", L"1,234", 1234},
    {"Dot", L"1.234", 1},
    {"InnerBlank", L"1 234", 1},
    // Only the first 99 characters count: the 100th digit is not read.
    {"HundredCharacters", std::wstring(98, L'0') + L"75", 7},
    {"HundredTwentyNines", std::wstring(120, L'9'), INT64_MAX},
    {"TooWideForAByte", L"256", 256},
    {"HexTooWideForAByte", L"0x100", 256},
    {"Two32", L"4294967296", 4294967296LL},
    {"Two32PlusOne", L"4294967297", 4294967297LL},
    {"AllOnes", L"4294967295", 4294967295LL},
    {"AllOnesHex", L"0xFFFFFFFF", 4294967295LL},
    {"HexOver32Bits", L"0x1FFFFFFFF", 0x1FFFFFFFFLL},
    {"MostNegative32", L"-2147483648", -2147483648LL},
    {"BelowMostNegative32", L"-2147483649", -2147483649LL},
    {"FourByteValue", L"11750000", 11750000},
};

// The data digits of the write frame, or empty when nothing may be sent: a
// number outside 32 bits is refused, the 32 bits of any other go out, and a
// 1-byte setting refuses values above 255 (as a signed number: negative
// values pass and go out as their low byte).
std::string ExpectedData(std::int64_t number, int size) {
    if (number < INT32_MIN || number > static_cast<std::int64_t>(UINT32_MAX)) return {};
    const auto value = static_cast<std::int32_t>(static_cast<std::uint32_t>(number));
    if (size == 1 && value > 255) return {};
    char digits[9];
    const auto bits = static_cast<std::uint32_t>(value);
    std::snprintf(digits, sizeof digits, size == 1 ? "%02X" : "%08X", size == 1 ? bits & 0xFF : bits);
    return digits;
}

std::string Header(std::uint32_t category, std::uint32_t setting, char command) {
    char text[16];
    std::snprintf(text, sizeof text, "60%02X%02X%c", category, setting, command);
    return text;
}

// The data digits of every write to the setting among frames
// (".60CCSSw[sub-index]<data><sum>.").
std::vector<std::string> WritesTo(const std::vector<std::string>& frames, std::uint32_t category,
                                  std::uint32_t setting) {
    const HvxCategoryInfo* row = HvxFindCategory(category);
    const std::string head = "." + Header(category, setting, 'w') + (row != nullptr && row->indexed ? "0000" : "");
    std::vector<std::string> data;
    for (const std::string& frame : frames) {
        if (frame.rfind(head, 0) == 0 && frame.size() >= head.size() + 3) {
            data.push_back(frame.substr(head.size(), frame.size() - head.size() - 3));
        }
    }
    return data;
}

class FieldInputTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = std::make_unique<ScratchDir>();
        sim = std::make_unique<SimProgram>(dir->Path(), std::vector<std::string>{});
        app = std::make_unique<Hvx5170UtilAppCore>();
        OpenWhenPresent(*app, sim->PortName());
        app->m_operatingMode = MODE_NORMAL;
    }
    static void TearDownTestSuite() {
        app.reset();
        sim.reset();
        dir.reset();
    }

    // Types text into the field, presses its button; returns the frames sent.
    std::vector<std::string> Press(LineView& view, int button, int field, const std::wstring& text) {
        const std::size_t before = sim->Requests().size();
        view.texts[field] = text;
        EXPECT_TRUE(RunWriteButton(*app, view, button));
        const std::vector<std::string> all = sim->Requests();
        return {all.begin() + static_cast<std::ptrdiff_t>(before), all.end()};
    }

    static std::unique_ptr<ScratchDir> dir;
    static std::unique_ptr<SimProgram> sim;
    static std::unique_ptr<Hvx5170UtilAppCore> app;
};

std::unique_ptr<ScratchDir> FieldInputTest::dir;
std::unique_ptr<SimProgram> FieldInputTest::sim;
std::unique_ptr<Hvx5170UtilAppCore> FieldInputTest::app;

class WritableFieldTest : public FieldInputTest,
                          public ::testing::WithParamInterface<WritableField> {};

TEST_P(WritableFieldTest, SendsWhatItsTextReadsAsAndNothingTooWide) {
    const WritableField& field = GetParam();
    {
        for (const Entry& entry : kEntries) {
            SCOPED_TRACE(std::string(entry.name) + " in field " + std::to_string(field.field));
            LineView view;
            const std::vector<std::string> frames = Press(view, field.button, field.field, entry.text);
            const std::string expected = ExpectedData(entry.number, field.size);
            const std::vector<std::string> writes = WritesTo(frames, field.category, field.setting);
            if (expected.empty()) {
                EXPECT_TRUE(writes.empty());
                EXPECT_EQ(view.errors, std::vector<HvxResult>{kHvxValueTooWide});
                EXPECT_TRUE(frames.empty()) << frames.front();
            } else {
                EXPECT_EQ(writes, std::vector<std::string>{expected});
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fields, WritableFieldTest, ::testing::ValuesIn(kFields),
                         [](const ::testing::TestParamInfo<WritableField>& info) {
                             return "Field" + std::to_string(info.param.field);
                         });

struct AddressEntry {
    const char* name;
    std::wstring text;
    const char* sent;   // data digits, or nullptr for a refusal with nothing sent
};

const AddressEntry kAddressEntries[] = {
    {"TwoDigits", L"0x1F", "1F"},     {"LowerDigits", L"0x2a", "2A"},
    {"OneDigit", L"0x9", "09"},       {"ThirdDigitIgnored", L"0x123", "12"},
    {"TextAfter", L"0x3Cabc", "3C"},  {"Empty", L"", nullptr},
    {"Blanks", L"   ", nullptr},      {"PrefixAlone", L"0x", nullptr},
    {"UpperPrefix", L"0X1F", nullptr}, {"BlankFirst", L" 0x1F", nullptr},
    {"Decimal", L"31", nullptr},      {"NoHexDigit", L"0xG1", nullptr},
    {"Minus", L"-0x1", nullptr},      {"Long", L"0x" + std::wstring(120, L'7'), "77"},
};

TEST_F(FieldInputTest, AddressFieldSendsOnlyAPrefixedHexByte) {
    for (const AddressEntry& entry : kAddressEntries) {
        SCOPED_TRACE(entry.name);
        LineView view;
        const std::vector<std::string> frames = Press(view, 1038, 1027, entry.text);
        const std::vector<std::string> writes = WritesTo(frames, 0x01, 9);
        if (entry.sent == nullptr) {
            EXPECT_TRUE(frames.empty());
            EXPECT_EQ(view.errors, std::vector<HvxResult>{HVX_E_INVALID_PARAMETER});
        } else {
            EXPECT_EQ(writes, std::vector<std::string>{entry.sent});
            EXPECT_TRUE(view.errors.empty());
        }
    }
}

}  // namespace
