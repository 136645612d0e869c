// The connection check: open the chosen port, find the module's operating
// mode, and read every panel.
#include "display/connection_text.h"
#include "panels/panel_flows.h"
#include "protocol/module_family.h"
#include "protocol/setting_ids.h"
#include "resources/control_ids.h"
#include "serial/network/network_address.h"

namespace {

constexpr int kModeReadAttempts = 3;

void ShowStatus(PanelView& view, const std::wstring& text) {
    view.SetValueText(control_id::kStatusField, text);
    view.PumpPendingMessages();
}

void ResetFivePanels(Hvx5170UtilAppCore& app, PanelView& view) {
    ResetDevicePropertiesPanel(app, view);
    ResetConfigurationPanel(app, view);
    ResetReceiverSettingsPanel(app, view);
    ResetStatisticsPanel(app, view);
    ResetSatelliteInfoPanel(app, view);
}

// One read of type and mode. Sets the operating mode and the status text and
// returns true when the module answered both; false for a failed attempt.
bool TryReadMode(Hvx5170UtilAppCore& app, PanelView& view) {
    std::uint32_t type = 0;
    if (HvxReadModuleType(&type) != HVX_OK) {
        return false;
    }
    const HvxModuleFamily* family = HvxFindModuleFamily(type);
    if (family == nullptr || !family->upgradeMode) {
        view.SetValueText(control_id::kStatusField, kNoHvx5170Text);
        app.m_operatingMode = MODE_NO_DEVICE;
        return true;
    }
    std::uint32_t mode = 0;
    // A mode that could not be read is no mode 0: the attempt failed.
    if (HvxGetSetting(category::kUpgradeType2, type2_setting::kMode, &mode) != HVX_OK) {
        return false;
    }
    if (mode == MODE_NORMAL || mode == MODE_FIRMWARE_UPGRADE) {
        view.SetValueText(control_id::kStatusField, kModeOkText);
        app.m_operatingMode = static_cast<OperatingMode>(mode);
    } else {
        view.SetValueText(control_id::kStatusField, kInvalidModeText);
        app.m_operatingMode = MODE_NO_DEVICE;
    }
    return true;
}

}  // namespace

std::wstring PortNameToOpen(const std::wstring& text) {
    const bool digit = text.size() == 1 && text[0] >= L'0' && text[0] <= L'9';
    return digit ? L"COM" + text : text;
}

void OpenSelectedPort(Hvx5170UtilAppCore& app, PanelView& view, bool force) {
    std::wstring text = force ? app.m_portName : view.PortBoxText();
    // Choosing the port in use again does nothing while it is open and its
    // line is up; otherwise it is how the user reconnects. No name, no port.
    const bool connected = app.m_line != nullptr && !app.LineHungUp();
    if (!force && text == app.m_portName && (connected || text.empty())) {
        return;
    }
    // A network address that does not parse is refused (the opening below
    // says why) and never becomes the stored port.
    if (!IsNetworkPortName(text) || ParseNetworkAddress(text, nullptr)) {
        view.StorePortName(text);
    }
    CheckConnection(app, view, text);
    RefreshAll(app, view);
}

void CheckConnection(Hvx5170UtilAppCore& app, PanelView& view, const std::wstring& text) {
    app.m_portName = text;
    const int result = app.OpenComPort(PortNameToOpen(text));
    // The system's reason goes with the failures OpenComPort names (-1 to -5).
    const bool failed = result >= -5 && result <= -1;
    view.ShowOpenResult({result, OpenPortResultText(result),
                         failed && app.m_openErrno != 0 ? app.OpenFailureReason() : std::string()});
    if (result == 0) {
        FindOperatingMode(app, view, MODE_NOT_OPENED);
        return;
    }
    if (app.m_line != nullptr) {
        app.CloseComPort();
    }
    FindOperatingMode(app, view, MODE_PORT_FAILED);
}

void ReadOperatingMode(Hvx5170UtilAppCore& app, PanelView& view, int mode) {
    FindOperatingMode(app, view, mode);
    RefreshAll(app, view);
}

void FindOperatingMode(Hvx5170UtilAppCore& app, PanelView& view, int mode) {
    if (mode == MODE_PORT_FAILED) {
        app.m_operatingMode = MODE_PORT_FAILED;
        view.SetValueText(control_id::kModeField, L"");
        view.PumpPendingMessages();
        return;
    }

    bool answered = false;
    int failures = 0;
    for (int attempt = 1; attempt <= kModeReadAttempts && !answered; ++attempt) {
        ShowStatus(view, ModeReadAttemptText(attempt));
        answered = TryReadMode(app, view);
        if (!answered) {
            ++failures;
            ShowStatus(view, ModeReadFailedText(failures));
        }
    }
    if (answered) {
        view.PumpPendingMessages();
        ResetFivePanels(app, view);
    } else {
        view.SetValueText(control_id::kStatusField, kNoAnswerText);
        app.m_operatingMode = MODE_NO_DEVICE;
        view.PumpPendingMessages();
    }

    view.SetValueText(control_id::kModeField, ModeFieldText(app.m_operatingMode));
    view.PumpPendingMessages();
}

void RefreshAll(Hvx5170UtilAppCore& app, PanelView& view) {
    ReadDevicePropertiesPanel(app, view);
    ReadConfigurationPanel(app, view);
    ReadReceiverSettingsPanel(app, view);
    ReadReceiverStatusPanel(app, view);
    ReadStatisticsPanel(app, view);
    ReadSatelliteInfoPanel(app, view);
}
