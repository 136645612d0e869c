// The monitor's reading: the settings it shows, read in one fixed order, and
// their texts and figures by the status and statistics panels' own rules
// (their table rows).
#include <array>

#include "panels/panel_table.h"
#include "panels/signal_monitor.h"
#include "protocol/setting_ids.h"

namespace {

struct ItemRow {
    PanelId panel;
    std::uint32_t setting;
    const wchar_t* name;
};

// In SignalItem order.
constexpr ItemRow kItems[kSignalItemCount] = {
    {PanelId::Status, status_setting::kLocked, L"Lock"},
    {PanelId::Status, status_setting::kModulation, L"Modulation"},
    {PanelId::Status, status_setting::kCodeRate, L"Code rate"},
    {PanelId::Statistics, statistics_setting::kPowerLevel, L"Power level"},
    {PanelId::Statistics, statistics_setting::kSnr, L"SNR"},
    {PanelId::Statistics, statistics_setting::kMer, L"MER"},
    {PanelId::Statistics, statistics_setting::kEsN0, L"Es/N0"},
    {PanelId::Statistics, statistics_setting::kEbN0, L"Eb/N0"},
    {PanelId::Statistics, statistics_setting::kLinkMargin, L"Link margin"},
    {PanelId::Statistics, statistics_setting::kBerPreLdpc, L"BER pre-LDPC"},
    {PanelId::Statistics, statistics_setting::kBerPostLdpc, L"BER post-LDPC"},
    {PanelId::Statistics, statistics_setting::kBerPostBch, L"BER post-BCH"},
};

const ItemRow& Item(SignalItem item) { return kItems[static_cast<std::size_t>(item)]; }
const FieldRow& Field(SignalItem item) { return Row(Item(item).panel, Item(item).setting); }

}  // namespace

const wchar_t* SignalItemName(SignalItem item) { return Item(item).name; }

const wchar_t* SignalItemUnit(SignalItem item) {
    // The panel table's units are ASCII.
    static const std::array<std::wstring, kSignalItemCount> units = [] {
        std::array<std::wstring, kSignalItemCount> wide;
        for (std::size_t i = 0; i < kSignalItemCount; ++i) {
            const std::string_view unit = Field(static_cast<SignalItem>(i)).unit;
            wide[i].assign(unit.begin(), unit.end());
        }
        return wide;
    }();
    return units[static_cast<std::size_t>(item)].c_str();
}

// The levels are the figures with a unit: dB or dBmV.
bool IsSignalLevel(SignalItem item) { return !Field(item).unit.empty(); }

SignalValue ShowSignalValue(SignalItem item, std::uint64_t raw) {
    const ShownValue shown = Field(item).show(raw, 0);
    SignalValue value;
    value.read = true;
    value.raw = raw;
    value.text = shown.text;
    value.figure = shown.number;   // a figure wherever the panel shows a number, and only there
    return value;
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
        const std::uint32_t category = Panel(row.panel).category;
        std::uint64_t raw = 0;
        if (HvxSettingSize(category, row.setting) == 8) {
            reading.result = HvxGetSetting64(row.setting, &raw);
        } else {
            std::uint32_t value = 0;
            reading.result = HvxGetSetting(category, row.setting, &value);
            raw = value;
        }
        if (reading.result != HVX_OK) return reading;
        reading.values[i] = ShowSignalValue(static_cast<SignalItem>(i), raw);
    }
    return reading;
}
