// Category 0x92 "Receiver statistics": read-only, settings 1 to 13 in order,
// the six bit-error ratios as 8-byte values.
#include "display/number_text.h"
#include "display/statistics_text.h"
#include "panels/panel_flows.h"
#include "panels/panel_io.h"
#include "protocol/setting_ids.h"
#include "resources/control_ids.h"

namespace id = control_id;

namespace {

struct StatisticsField {
    std::uint32_t setting;
    int control;
    std::wstring (*text32)(std::uint32_t);   // null: an 8-byte ratio
};

std::wstring Agc(std::uint32_t value) {
    return DecimalText(static_cast<std::int32_t>(value));
}

constexpr StatisticsField kStatisticsFields[] = {
    {1, id::kPowerLevel, PowerLevelText}, {2, id::kSnr, SignalRatioText}, {3, id::kMer,
        SignalRatioText},
    {4, id::kEsN0, SignalRatioText}, {5, id::kEbN0, MarginText},      {6, id::kLinkMargin,
        MarginText},
    {7, id::kBerPreViterbi, nullptr},         {8, id::kBerPostViterbi, nullptr},         {9,
        id::kBerPreRs, nullptr},
    {10, id::kBerPreLdpc, nullptr},        {11, id::kBerPostLdpc, nullptr},        {12,
        id::kBerPostBch, nullptr},
    {13, id::kAgc, Agc},
};

}  // namespace

void ResetStatisticsPanel(Hvx5170UtilAppCore& app, PanelView& view) {
    const bool normal = app.m_operatingMode == MODE_NORMAL;
    for (const StatisticsField& field : kStatisticsFields) {
        view.SetValueText(field.control, L"");
    }
    view.EnableButton(id::kStatisticsReadButton, normal);
    for (const StatisticsField& field : kStatisticsFields) {
        view.EnableField(field.control, normal);
    }
    view.PumpPendingMessages();
}

void ReadStatisticsPanel(Hvx5170UtilAppCore& app, PanelView& view) {
    ResetStatisticsPanel(app, view);
    if (app.m_operatingMode != MODE_NORMAL) {
        return;
    }
    for (const StatisticsField& field : kStatisticsFields) {
        std::wstring text;
        if (field.text32 != nullptr) {
            std::uint32_t value = 0;
            if (!panel_io::Read(view, category::kStatistics, field.setting, value)) {
                return;
            }
            text = field.text32(value);
        } else {
            std::uint64_t value = 0;
            if (!panel_io::Read64(view, field.setting, value)) {
                return;
            }
            text = BitErrorRatioText(value, field.setting == statistics_setting::kBerPreLdpc);
        }
        panel_io::Show(view, field.control, text);
    }
}
