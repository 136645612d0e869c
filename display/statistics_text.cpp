#include "display/statistics_text.h"

#include "display/temp_string.h"

namespace {

constexpr std::uint32_t kNoValue32 = 0x80000000u;
constexpr std::uint32_t kNotApplicable32 = 0x80000001u;
constexpr std::uint64_t kNoValue64 = 0xFFFFFFFF80000000u;
constexpr std::uint64_t kNotApplicable64 = 0xFFFFFFFF80000001u;
constexpr std::uint64_t kPreLdpcNotApplicable64 = 0xFFFFFFFF80000002u;

double Tenths(std::uint32_t value) {
    return static_cast<double>(static_cast<std::int32_t>(value)) / 10.0;
}

}  // namespace

std::wstring PowerLevelText(std::uint32_t value) {
    return TempString(L"%.2fdBmV", Tenths(value)).str();
}

std::wstring SignalRatioText(std::uint32_t value) {
    if (value == kNoValue32) {
        return L"-";
    }
    return TempString(L"%.2fdB", Tenths(value)).str();
}

std::wstring MarginText(std::uint32_t value) {
    if (value == kNotApplicable32) {
        return L"N/A";
    }
    return SignalRatioText(value);
}

std::wstring BitErrorRatioText(std::uint64_t value, bool preLdpc) {
    if (value == kNoValue64) {
        return L"-";
    }
    if (value == kNotApplicable64 || (preLdpc && value == kPreLdpcNotApplicable64)) {
        return L"N/A";
    }
    return TempString(L"%.2e", static_cast<double>(value) / 18446744073709551616.0).str();
}
