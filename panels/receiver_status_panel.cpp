// Category 0x91 "Receiver status": read-only, settings 1 to 11 in order.
#include "display/status_text.h"
#include "panels/panel_flows.h"
#include "panels/panel_io.h"

namespace {

struct StatusField {
    std::uint32_t setting;
    int control;
    std::wstring (*text)(std::uint32_t);
};

constexpr StatusField kStatusFields[] = {
    {1, 1067, LockedText},         {2, 1048, StatusFrequencyText},
    {3, 1049, StatusBandwidthText}, {4, 1046, ModulationText},
    {5, 1066, CodeRateText},       {6, 1077, RollOffPercentText},
    {7, 1063, FrameLengthText},    {8, 1064, PilotsText},
    {9, 1065, SpectrumInversionText}, {10, 1068, StatusSymbolRateText},
    {11, 1078, BitrateText},
};

}  // namespace

void ResetReceiverStatusPanel(Hvx5170UtilAppCore& app, PanelView& view) {
    const bool normal = app.m_operatingMode == MODE_NORMAL;
    for (const StatusField& field : kStatusFields) {
        view.SetValueText(field.control, L"");
    }
    view.EnableButton(1009, normal);
    for (const StatusField& field : kStatusFields) {
        view.EnableField(field.control, normal);
    }
    view.PumpPendingMessages();
}

void ReadReceiverStatusPanel(Hvx5170UtilAppCore& app, PanelView& view) {
    ResetReceiverStatusPanel(app, view);
    if (app.m_operatingMode != MODE_NORMAL) {
        return;
    }
    for (const StatusField& field : kStatusFields) {
        std::uint32_t value = 0;
        if (!panel_io::Read(view, 0x91, field.setting, value)) {
            return;
        }
        panel_io::Show(view, field.control, field.text(value));
    }
}
