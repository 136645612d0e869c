// Category 0x92 "Receiver statistics": read-only, settings 1 to 13 in order,
// the six bit-error ratios as 8-byte values.
#include "display/number_text.h"
#include "display/statistics_text.h"
#include "panels/panel_flows.h"
#include "panels/panel_io.h"

namespace {

constexpr std::uint32_t kPreLdpc = 10;

struct StatisticsField {
    std::uint32_t setting;
    int control;
    std::wstring (*text32)(std::uint32_t);   // null: an 8-byte ratio
};

std::wstring Agc(std::uint32_t value) {
    return DecimalText(static_cast<std::int32_t>(value));
}

constexpr StatisticsField kStatisticsFields[] = {
    {1, 1062, PowerLevelText}, {2, 1060, SignalRatioText}, {3, 1061, SignalRatioText},
    {4, 1051, SignalRatioText}, {5, 1079, MarginText},      {6, 1080, MarginText},
    {7, 1055, nullptr},         {8, 1057, nullptr},         {9, 1059, nullptr},
    {10, 1081, nullptr},        {11, 1056, nullptr},        {12, 1058, nullptr},
    {13, 1070, Agc},
};

}  // namespace

void ResetStatisticsPanel(Hvx5170UtilAppCore& app, PanelView& view) {
    const bool normal = app.m_operatingMode == MODE_NORMAL;
    for (const StatisticsField& field : kStatisticsFields) {
        view.SetValueText(field.control, L"");
    }
    view.EnableButton(1016, normal);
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
            if (!panel_io::Read(view, 0x92, field.setting, value)) {
                return;
            }
            text = field.text32(value);
        } else {
            std::uint64_t value = 0;
            if (!panel_io::Read64(view, field.setting, value)) {
                return;
            }
            text = BitErrorRatioText(value, field.setting == kPreLdpc);
        }
        panel_io::Show(view, field.control, text);
    }
}
