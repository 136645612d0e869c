// Category 0x90 "Receiver settings". The tuner mode decides which of symbol
// rate (field 1022, button 1023) and tuner bandwidth (1024, 1025) is in use.
#include "display/number_text.h"
#include "panels/panel_flows.h"
#include "panels/panel_io.h"
#include "panels/receiver_settings.h"

namespace {

constexpr int kFields[] = {1013, 1018, 1045, 1022, 1024, 1035, 1043, 1039};
constexpr int kButtons[] = {1008, 1014, 1047, 1021, 1023, 1025, 1036, 1044, 1042};

std::wstring Decimal(std::uint32_t value) {
    return DecimalText(static_cast<std::int32_t>(value));
}

}  // namespace

void ResetReceiverSettingsPanel(Hvx5170UtilAppCore& app, PanelView& view) {
    const bool normal = app.m_operatingMode == MODE_NORMAL;
    for (int field : kFields) {
        view.SetValueText(field, L"");
    }
    for (int button : kButtons) {
        view.EnableButton(button, normal);
    }
    for (int field : kFields) {
        view.EnableField(field, normal);
    }
    view.PumpPendingMessages();
}

void ReadReceiverSettingsPanel(Hvx5170UtilAppCore& app, PanelView& view) {
    using namespace panel_io;
    using namespace receiver_settings;
    ResetReceiverSettingsPanel(app, view);
    if (app.m_operatingMode != MODE_NORMAL) {
        return;
    }
    std::uint32_t tunerMode = 0;
    if (!Read(view, kCategory, kTunerMode, tunerMode)) {
        return;
    }
    Show(view, 1013, Decimal(tunerMode));
    std::uint32_t value = 0;
    if (!Read(view, kCategory, kFrequency, value)) {
        return;
    }
    Show(view, 1018, UnsignedText(value));
    if (!Read(view, kCategory, kInputStream, value)) {
        return;
    }
    Show(view, 1045, Decimal(value));

    if (tunerMode == 1) {
        if (!Read(view, kCategory, kTunerBandwidth, value)) {
            return;
        }
        view.SetValueText(1024, Decimal(value));
        Withdraw(view, 1022, 1023);
    } else if (tunerMode == 2 || tunerMode == 3) {
        if (!Read(view, kCategory, kSymbolRate, value)) {
            return;
        }
        view.SetValueText(1022, Decimal(value));
        Withdraw(view, 1024, 1025);
    } else {
        Withdraw(view, 1022, 1023);
        Withdraw(view, 1024, 1025);
    }
    view.PumpPendingMessages();

    for (auto [setting, field] : {std::pair{kLnbEnable, 1035}, {kLnbVoltage, 1043}, {kLnbTone, 1039}}) {
        if (!Read(view, kCategory, setting, value)) {
            return;
        }
        Show(view, field, Decimal(value));
    }
}
