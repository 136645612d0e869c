// The monitor's reading: the settings it shows, read in one fixed order, and
// their texts by the statistics and status panels' rules.
#include "display/statistics_text.h"
#include "display/status_text.h"
#include "panels/signal_monitor.h"
#include "protocol/setting_ids.h"

namespace {

enum class Kind { Lock, Code, Level, Ratio };

struct ItemRow {
    std::uint32_t category;
    std::uint32_t setting;
    Kind kind;
    const wchar_t* name;
    const wchar_t* unit;
};

// In SignalItem order.
constexpr ItemRow kItems[kSignalItemCount] = {
    {category::kReceiverStatus, status_setting::kLocked, Kind::Lock, L"Lock", L""},
    {category::kReceiverStatus, status_setting::kModulation, Kind::Code, L"Modulation", L""},
    {category::kReceiverStatus, status_setting::kCodeRate, Kind::Code, L"Code rate", L""},
    {category::kStatistics, statistics_setting::kPowerLevel, Kind::Level, L"Power level", L"dBmV"},
    {category::kStatistics, statistics_setting::kSnr, Kind::Level, L"SNR", L"dB"},
    {category::kStatistics, statistics_setting::kMer, Kind::Level, L"MER", L"dB"},
    {category::kStatistics, statistics_setting::kEsN0, Kind::Level, L"Es/N0", L"dB"},
    {category::kStatistics, statistics_setting::kEbN0, Kind::Level, L"Eb/N0", L"dB"},
    {category::kStatistics, statistics_setting::kLinkMargin, Kind::Level, L"Link margin", L"dB"},
    {category::kStatistics, statistics_setting::kBerPreLdpc, Kind::Ratio, L"BER pre-LDPC", L""},
    {category::kStatistics, statistics_setting::kBerPostLdpc, Kind::Ratio, L"BER post-LDPC", L""},
    {category::kStatistics, statistics_setting::kBerPostBch, Kind::Ratio, L"BER post-BCH", L""},
};

const ItemRow& Row(SignalItem item) { return kItems[static_cast<std::size_t>(item)]; }

// The panel's text rule for each item.
std::wstring PanelText(SignalItem item, std::uint64_t raw) {
    const auto value = static_cast<std::uint32_t>(raw);
    switch (item) {
    case SignalItem::Lock: return LockedText(value);
    case SignalItem::Modulation: return ModulationText(value);
    case SignalItem::CodeRate: return CodeRateText(value);
    case SignalItem::PowerLevel: return PowerLevelText(value);
    case SignalItem::Snr:
    case SignalItem::Mer:
    case SignalItem::EsN0: return SignalRatioText(value);
    case SignalItem::EbN0:
    case SignalItem::LinkMargin: return MarginText(value);
    case SignalItem::BerPreLdpc: return BitErrorRatioText(raw, true);
    case SignalItem::BerPostLdpc:
    case SignalItem::BerPostBch: return BitErrorRatioText(raw, false);
    }
    return {};
}

bool IsMarker(const std::wstring& text) { return text == L"-" || text == L"N/A"; }

}  // namespace

const wchar_t* SignalItemName(SignalItem item) { return Row(item).name; }
const wchar_t* SignalItemUnit(SignalItem item) { return Row(item).unit; }
bool IsSignalLevel(SignalItem item) { return Row(item).kind == Kind::Level; }

SignalValue ShowSignalValue(SignalItem item, std::uint64_t raw) {
    SignalValue shown;
    shown.read = true;
    shown.raw = raw;
    shown.text = PanelText(item, raw);
    // A figure wherever the panel shows a number, and only there.
    if (IsMarker(shown.text)) return shown;
    if (Row(item).kind == Kind::Level) {
        shown.figure = static_cast<std::int32_t>(static_cast<std::uint32_t>(raw)) / 10.0;
    } else if (Row(item).kind == Kind::Ratio) {
        shown.figure = static_cast<double>(raw) / 18446744073709551616.0;
    }
    return shown;
}

bool SignalReading::Locked() const {
    const SignalValue& lock = (*this)[SignalItem::Lock];
    return lock.read && lock.raw == 1;
}

SignalReadingSet::SignalReadingSet(std::initializer_list<SignalItem> items) {
    for (SignalItem item : items) m_items[static_cast<std::size_t>(item)] = true;
}

SignalReading SignalReadingSet::Read() const {
    SignalReading reading;
    for (std::size_t i = 0; i < kSignalItemCount; ++i) {
        if (!m_items[i]) continue;
        const ItemRow& row = kItems[i];
        std::uint64_t raw = 0;
        if (HvxSettingSize(row.category, row.setting) == 8) {
            reading.result = HvxGetSetting64(row.setting, &raw);
        } else {
            std::uint32_t value = 0;
            reading.result = HvxGetSetting(row.category, row.setting, &value);
            raw = value;
        }
        if (reading.result != HVX_OK) return reading;
        reading.values[i] = ShowSignalValue(static_cast<SignalItem>(i), raw);
    }
    return reading;
}
