// Category 0x90 "Receiver settings". The tuner mode decides which of symbol
// rate (field id::kSymbolRate, button id::kSymbolRateWrite) and tuner bandwidth
// (id::kTunerBandwidth, id::kTunerBandwidthWrite) is in use.
#include "display/number_text.h"
#include "panels/panel_flows.h"
#include "panels/panel_io.h"
#include "protocol/setting_ids.h"
#include "resources/control_ids.h"

namespace id = control_id;

namespace {

constexpr int kFields[] = {id::kTunerMode, id::kFrequency, id::kInputStream, id::kSymbolRate,
    id::kTunerBandwidth, id::kLnbEnable, id::kLnbVoltage, id::kLnbTone};
constexpr int kButtons[] = {id::kSettingsReadButton, id::kTunerModeWrite, id::kInputStreamWrite,
    id::kFrequencyWrite, id::kSymbolRateWrite, id::kTunerBandwidthWrite, id::kLnbEnableWrite,
    id::kLnbVoltageWrite, id::kLnbToneWrite};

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
    using namespace receiver_setting;
    constexpr std::uint32_t kCategory = category::kReceiverSettings;
    ResetReceiverSettingsPanel(app, view);
    if (app.m_operatingMode != MODE_NORMAL) {
        return;
    }
    std::uint32_t tunerMode = 0;
    if (!Read(view, kCategory, kTunerMode, tunerMode)) {
        return;
    }
    Show(view, id::kTunerMode, Decimal(tunerMode));
    std::uint32_t value = 0;
    if (!Read(view, kCategory, kFrequency, value)) {
        return;
    }
    Show(view, id::kFrequency, UnsignedText(value));
    if (!Read(view, kCategory, kInputStream, value)) {
        return;
    }
    Show(view, id::kInputStream, Decimal(value));

    if (tunerMode == 1) {
        if (!Read(view, kCategory, kTunerBandwidth, value)) {
            return;
        }
        view.SetValueText(id::kTunerBandwidth, Decimal(value));
        Withdraw(view, id::kSymbolRate, id::kSymbolRateWrite);
    } else if (tunerMode == 2 || tunerMode == 3) {
        if (!Read(view, kCategory, kSymbolRate, value)) {
            return;
        }
        view.SetValueText(id::kSymbolRate, Decimal(value));
        Withdraw(view, id::kTunerBandwidth, id::kTunerBandwidthWrite);
    } else {
        Withdraw(view, id::kSymbolRate, id::kSymbolRateWrite);
        Withdraw(view, id::kTunerBandwidth, id::kTunerBandwidthWrite);
    }
    view.PumpPendingMessages();

    for (auto [setting, field] : {std::pair{kLnbEnable, id::kLnbEnable}, {kLnbVoltage,
        id::kLnbVoltage}, {kLnbTone, id::kLnbTone}}) {
        if (!Read(view, kCategory, setting, value)) {
            return;
        }
        Show(view, field, Decimal(value));
    }
}
