// Category 0x91 "Receiver status": read-only, settings 1 to 11 in order.
#include "display/status_text.h"
#include "panels/panel_flows.h"
#include "panels/panel_io.h"
#include "protocol/setting_ids.h"
#include "resources/control_ids.h"

namespace id = control_id;

namespace {

struct StatusField {
    std::uint32_t setting;
    int control;
    std::wstring (*text)(std::uint32_t);
};

constexpr StatusField kStatusFields[] = {
    {1, id::kLocked, LockedText},         {2, id::kStatusFrequency, StatusFrequencyText},
    {3, id::kStatusBandwidth, StatusBandwidthText}, {4, id::kModulation, ModulationText},
    {5, id::kCodeRate, CodeRateText},       {6, id::kRollOff, RollOffPercentText},
    {7, id::kFrameLength, FrameLengthText},    {8, id::kPilots, PilotsText},
    {9, id::kSpectrumInversion, SpectrumInversionText}, {10, id::kStatusSymbolRate,
        StatusSymbolRateText},
    {11, id::kBitrate, BitrateText},
};

}  // namespace

void ResetReceiverStatusPanel(Hvx5170UtilAppCore& app, PanelView& view) {
    const bool normal = app.m_operatingMode == MODE_NORMAL;
    for (const StatusField& field : kStatusFields) {
        view.SetValueText(field.control, L"");
    }
    view.EnableButton(id::kStatusReadButton, normal);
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
        if (!panel_io::Read(view, category::kReceiverStatus, field.setting, value)) {
            return;
        }
        panel_io::Show(view, field.control, field.text(value));
    }
}
