#include "display/statistics_text.h"

#include "display/temp_string.h"

namespace {

constexpr std::uint32_t kNoValue32 = 0x80000000u;
constexpr std::uint32_t kNotApplicable32 = 0x80000001u;
constexpr std::uint64_t kNoValue64 = 0xFFFFFFFF80000000u;
constexpr std::uint64_t kNotApplicable64 = 0xFFFFFFFF80000001u;
constexpr std::uint64_t kPreLdpcNotApplicable64 = 0xFFFFFFFF80000002u;
constexpr double kTwoToThe64 = 18446744073709551616.0;

double Tenths(std::uint32_t value) {
    return static_cast<double>(static_cast<std::int32_t>(value)) / 10.0;
}

ShownValue Level(const wchar_t* format, std::uint32_t value) {
    return Numbered(TempString(format, Tenths(value)).str(), Tenths(value));
}

}  // namespace

ShownValue PowerLevelValue(std::uint32_t value) { return Level(L"%.2fdBmV", value); }

ShownValue SignalRatioValue(std::uint32_t value) {
    if (value == kNoValue32) {
        return Marker(L"-");
    }
    return Level(L"%.2fdB", value);
}

ShownValue MarginValue(std::uint32_t value) {
    if (value == kNotApplicable32) {
        return Marker(L"N/A");
    }
    return SignalRatioValue(value);
}

ShownValue BitErrorRatioValue(std::uint64_t value, bool preLdpc) {
    if (value == kNoValue64) {
        return Marker(L"-");
    }
    if (value == kNotApplicable64 || (preLdpc && value == kPreLdpcNotApplicable64)) {
        return Marker(L"N/A");
    }
    const double ratio = static_cast<double>(value) / kTwoToThe64;
    return Numbered(TempString(L"%.2e", ratio).str(), ratio);
}

std::wstring PowerLevelText(std::uint32_t value) { return PowerLevelValue(value).text; }
std::wstring SignalRatioText(std::uint32_t value) { return SignalRatioValue(value).text; }
std::wstring MarginText(std::uint32_t value) { return MarginValue(value).text; }
std::wstring BitErrorRatioText(std::uint64_t value, bool preLdpc) {
    return BitErrorRatioValue(value, preLdpc).text;
}
