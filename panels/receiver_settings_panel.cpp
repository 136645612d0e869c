// Category 0x90 "Receiver settings". The tuner mode decides which of symbol
// rate and tuner bandwidth is in use.
#include "panels/panel_flows.h"
#include "panels/panel_io.h"
#include "protocol/setting_ids.h"

namespace {

using namespace receiver_setting;

// The orders the reset empties the fields and enables the write buttons in.
constexpr std::uint32_t kFieldOrder[] = {kTunerMode,  kFrequency,      kInputStream, kSymbolRate,
                                         kTunerBandwidth, kLnbEnable, kLnbVoltage, kLnbTone};
constexpr std::uint32_t kButtonOrder[] = {kTunerMode,     kInputStream, kFrequency,
                                          kSymbolRate,    kTunerBandwidth, kLnbEnable,
                                          kLnbVoltage,    kLnbTone};

const FieldRow& Setting(std::uint32_t setting) { return Row(PanelId::Settings, setting); }

}  // namespace

void ResetReceiverSettingsPanel(Hvx5170UtilAppCore& app, PanelView& view) {
    const PanelTable& panel = Panel(PanelId::Settings);
    const bool normal = app.m_operatingMode == MODE_NORMAL;
    for (std::uint32_t setting : kFieldOrder) {
        view.SetValueText(Setting(setting).control, L"");
    }
    view.EnableButton(panel.readButton, normal);
    for (std::uint32_t setting : kButtonOrder) {
        view.EnableButton(Setting(setting).writeButton, normal);
    }
    for (std::uint32_t setting : kFieldOrder) {
        view.EnableField(Setting(setting).control, normal);
    }
    view.PumpPendingMessages();
}

void ReadReceiverSettingsPanel(Hvx5170UtilAppCore& app, PanelView& view) {
    using namespace panel_io;
    const PanelTable& panel = Panel(PanelId::Settings);
    ResetReceiverSettingsPanel(app, view);
    if (app.m_operatingMode != MODE_NORMAL) {
        return;
    }
    std::uint64_t tunerMode = 0;
    if (!Read(view, panel, Setting(kTunerMode), tunerMode)) {
        return;
    }
    Show(view, panel, Setting(kTunerMode), tunerMode);
    std::uint64_t value = 0;
    for (std::uint32_t setting : {kFrequency, kInputStream}) {
        if (!Read(view, panel, Setting(setting), value)) {
            return;
        }
        Show(view, panel, Setting(setting), value);
    }

    if (tunerMode == 1) {
        if (!Read(view, panel, Setting(kTunerBandwidth), value)) {
            return;
        }
        Put(view, panel, Setting(kTunerBandwidth), value);
        Withdraw(view, Setting(kSymbolRate));
    } else if (tunerMode == 2 || tunerMode == 3) {
        if (!Read(view, panel, Setting(kSymbolRate), value)) {
            return;
        }
        Put(view, panel, Setting(kSymbolRate), value);
        Withdraw(view, Setting(kTunerBandwidth));
    } else {
        Withdraw(view, Setting(kSymbolRate));
        Withdraw(view, Setting(kTunerBandwidth));
    }
    view.PumpPendingMessages();

    for (std::uint32_t setting : {kLnbEnable, kLnbVoltage, kLnbTone}) {
        if (!Read(view, panel, Setting(setting), value)) {
            return;
        }
        Show(view, panel, Setting(setting), value);
    }
}
