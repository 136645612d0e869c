// Texts of the firmware-upgrade panel: phase names, the progress line, the
// file field's shortened path and the display form of a file-system path.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "display/firmware_text.h"
#include "tests/test_names.h"

namespace {

// The progress is signed because a module's byte can arrive as a negative number; the phase is
// unsigned, so the largest 32-bit value is a case of its own.
struct PhaseCase {
    std::uint32_t phase;
    std::int32_t progress;
    const wchar_t* text;
};

// GoogleTest finds this overload by argument type and uses it in its messages; without it the row
// would be printed as raw bytes.
void PrintTo(const PhaseCase& c, std::ostream* os) { *os << c.phase << ", " << c.progress; }

class ProgressTextTest : public ::testing::TestWithParam<PhaseCase> {};

TEST_P(ProgressTextTest, NamesThePhaseAndShowsTheProgressUnchanged)
{
    const PhaseCase& c = GetParam();
    EXPECT_EQ(FirmwareProgressText(c.phase, c.progress), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Phases, ProgressTextTest,
    ::testing::Values(
        PhaseCase{0, 20, L"Firmware upgrade current phase: Init, current progress: 20"},
        PhaseCase{1, 50, L"Firmware upgrade current phase: Uploading, current progress: 50"},
        PhaseCase{2, 40, L"Firmware upgrade current phase: Programming, current progress: 40"},
        PhaseCase{3, 100, L"Firmware upgrade current phase: Finished, current progress: 100"},
        PhaseCase{4, 0, L"Firmware upgrade current phase: Unkown, current progress: 0"},
        PhaseCase{7, 1, L"Firmware upgrade current phase: Unkown, current progress: 1"},
        PhaseCase{0xFFFFFFFFu, 0, L"Firmware upgrade current phase: Unkown, current progress: 0"},
        // A module progress byte of 128 or more arrives sign-extended.
        PhaseCase{2, -128, L"Firmware upgrade current phase: Programming, current progress: -128"}),
    [](const ::testing::TestParamInfo<PhaseCase>& info) {
        // Phase 2 occurs twice, so the phase alone would give duplicate names, which GoogleTest
        // rejects. NumberName spells out the sign, as a hyphen is not allowed: the last row
        // becomes Phase2_ProgressMinus128.
        return "Phase" + std::to_string(info.param.phase) + "_Progress" + NumberName(info.param.progress);
    });

struct CompactCase {
    const char* name;
    std::wstring path;
    std::wstring shown;
};

void PrintTo(const CompactCase& c, std::ostream* os) { *os << c.name; }

// Inside this namespace the name hides the global CaseName overloads, so passing it below as a
// function is unambiguous.
std::string CaseName(const ::testing::TestParamInfo<CompactCase>& info) { return info.param.name; }

class CompactPathTest : public ::testing::TestWithParam<CompactCase> {};

TEST_P(CompactPathTest, FitsTheFileField)
{
    const CompactCase& c = GetParam();
    const std::wstring shown = CompactFirmwarePath(c.path);
    EXPECT_EQ(shown, c.shown);
    // Checks the limit apart from the expected text, so a row whose expectation was itself written
    // too long still fails.
    EXPECT_LE(shown.size(), kFirmwarePathFieldChars);
}

// With "..." and "/" in front, 50 characters fill the 54 of the field exactly; 60 cannot fit even
// alone.
const std::wstring k50 = std::wstring(50, L'n');
const std::wstring k60 = std::wstring(60, L'n');

// The field holds 54 characters. A longer path keeps its last slash and name, and the start is cut
// to make room for the dots: 1 + 49 + 5 = 55 characters become 1 + 45 + 3 + 5 = 54. When the name
// leaves no room for the start, only ".../" and the name remain, and a name too long even for that
// loses its directory and is cut at its end, 51 + 3 = 54.
INSTANTIATE_TEST_SUITE_P(
    Paths, CompactPathTest,
    ::testing::Values(
        CompactCase{"ShortPathKept", L"/home/ann/fw/image.hvx", L"/home/ann/fw/image.hvx"},
        CompactCase{"EmptyPathKept", L"", L""},
        CompactCase{"FiftyFourCharactersKept", L"/" + std::wstring(48, L'd') + L"/a.hx",
                    L"/" + std::wstring(48, L'd') + L"/a.hx"},
        CompactCase{"FiftyFiveCharactersShortened", L"/" + std::wstring(49, L'd') + L"/a.hx",
                    L"/" + std::wstring(45, L'd') + L".../a.hx"},
        CompactCase{"NameKeptWithPathStart",
                    L"/home/engineer/firmware/releases/2024/hvx5170b/build-0042/image.hvx",
                    L"/home/engineer/firmware/releases/2024/hvx.../image.hvx"},
        CompactCase{"NameFillsTheFieldAfterEllipsis", L"/tmp/deep/" + k50, L".../" + k50},
        CompactCase{"LongNameCutAtItsEnd", L"/tmp/" + k60, std::wstring(51, L'n') + L"..."},
        CompactCase{"LongNameWithoutDirectoryCut", k60, std::wstring(51, L'n') + L"..."},
        // Characters count, not bytes: 40 letters of two UTF-8 bytes each still fit.
        CompactCase{"WideCharactersCountOnce", L"/" + std::wstring(40, L'\u00FC') + L"/fw.hvx",
                    L"/" + std::wstring(40, L'\u00FC') + L"/fw.hvx"},
        CompactCase{"WideCharactersShortened", L"/" + std::wstring(60, L'\u00FC') + L"/fw.hvx",
                    L"/" + std::wstring(43, L'\u00FC') + L".../fw.hvx"}),
    CaseName);

// The bytes are a path as the file system holds it, which need not be valid UTF-8; the text is
// what is shown for it.
struct PathTextCase {
    const char* name;
    std::string bytes;
    std::wstring text;
};

void PrintTo(const PathTextCase& c, std::ostream* os) { *os << c.name; }

std::string PathTextName(const ::testing::TestParamInfo<PathTextCase>& info) { return info.param.name; }

class PathTextTest : public ::testing::TestWithParam<PathTextCase> {};

TEST_P(PathTextTest, DecodesTheFileSystemBytes)
{
    EXPECT_EQ(FirmwarePathText(GetParam().bytes), GetParam().text);
}

// Each byte that cannot be decoded gives one replacement character, so the two-byte overlong form
// gives two and the three-byte surrogate three, while valid neighbours survive. The literal after
// \xFF is split because a following b would be read as another hexadecimal digit of the escape.
INSTANTIATE_TEST_SUITE_P(
    Bytes, PathTextTest,
    ::testing::Values(
        PathTextCase{"Ascii", "/tmp/fw.hvx", L"/tmp/fw.hvx"},
        PathTextCase{"TwoAndThreeByteSequences", "/home/j\xC3\xB6rg/\xE2\x82\xAC.hvx",
                     L"/home/j\u00F6rg/\u20AC.hvx"},
        PathTextCase{"FourByteSequence", "/\xF0\x9F\x93\xA6", L"/\U0001F4E6"},
        PathTextCase{"StrayByteReplaced", "/a\xFF" "b", L"/a\uFFFDb"},
        PathTextCase{"CutSequenceAtEndReplaced", "/a\xC3", L"/a\uFFFD"},
        PathTextCase{"OverlongFormReplaced", "/\xC0\xAF", L"/\uFFFD\uFFFD"},
        PathTextCase{"SurrogateReplaced", "/\xED\xA0\x80", L"/\uFFFD\uFFFD\uFFFD"},
        PathTextCase{"LatinOneBytesReplaced", "/j\xF6rg", L"/j\uFFFDrg"}),
    PathTextName);

} // namespace
