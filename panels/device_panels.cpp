// Category 0x01 "Device properties" and category 0x02 "Overall configuration".
#include "display/connection_text.h"
#include "panels/panel_flows.h"
#include "panels/panel_io.h"
#include "protocol/setting_ids.h"
#include "resources/control_ids.h"

namespace {

using namespace device_setting;
using category::kConfiguration;
using category::kDeviceProperties;

bool NormalOrUpgrade(int mode) {
    return mode == MODE_NORMAL || mode == MODE_FIRMWARE_UPGRADE;
}

// The versions are not reported in firmware-upgrade mode.
bool ReportedInUpgradeMode(const FieldRow& field) {
    return field.setting != kFpgaVersion && field.setting != kFirmwareVersion;
}

const FieldRow& Device(std::uint32_t setting) { return Row(PanelId::Device, setting); }

}  // namespace

void ResetDevicePropertiesPanel(Hvx5170UtilAppCore& app, PanelView& view) {
    const PanelTable& panel = Panel(PanelId::Device);
    const int mode = app.m_operatingMode;
    for (const FieldRow& field : panel.fields) {
        view.SetValueText(field.control, L"");
    }
    view.EnableButton(panel.readButton, NormalOrUpgrade(mode));
    for (const FieldRow& field : panel.fields) {
        view.EnableField(field.control,
                         ReportedInUpgradeMode(field) ? NormalOrUpgrade(mode) : mode == MODE_NORMAL);
    }
    view.EnableButton(Device(kI2cAddress).writeButton, NormalOrUpgrade(mode));
    view.PumpPendingMessages();
}

void ReadDevicePropertiesPanel(Hvx5170UtilAppCore& app, PanelView& view) {
    using namespace panel_io;
    const PanelTable& panel = Panel(PanelId::Device);
    ResetDevicePropertiesPanel(app, view);
    const int mode = app.m_operatingMode;
    if (mode < 0) {
        return;
    }
    std::uint32_t value = 0;
    if (mode == MODE_NORMAL) {
        if (!Read(view, kDeviceProperties, kFpgaVersion, value)) {
            return;
        }
        Show(view, panel, Device(kFpgaVersion), value);
        const bool read = Read(view, kDeviceProperties, kFirmwareVersion, value);
        app.m_firmwareVersion = static_cast<std::int32_t>(value);
        if (!read) {
            return;
        }
        Show(view, panel, Device(kFirmwareVersion), value);
    }
    if (!NormalOrUpgrade(mode)) {
        return;
    }
    if (!Read(view, kDeviceProperties, kSerialNumber, value)) {
        return;
    }
    Show(view, panel, Device(kSerialNumber), value);

    std::uint32_t type = 0;
    std::uint32_t subtype = 0;
    if (!Read(view, kDeviceProperties, kType, type) ||
        !Read(view, kDeviceProperties, kSubtype, subtype)) {
        return;
    }
    Show(view, panel, Device(kType), type, subtype);

    const bool read = Read(view, kDeviceProperties, kHardwareRevision, value);
    app.m_hardwareRevision = static_cast<std::int32_t>(value);
    if (!read) {
        return;
    }
    Show(view, panel, Device(kHardwareRevision), value);

    for (std::uint32_t setting : {kBootloaderVersion, kProductionDate, kI2cAddress}) {
        if (!Read(view, kDeviceProperties, setting, value)) {
            return;
        }
        Show(view, panel, Device(setting), value);
    }
}

void ResetConfigurationPanel(Hvx5170UtilAppCore&, PanelView& view) {
    for (const FieldRow& field : Panel(PanelId::Config).fields) {
        view.SetValueText(field.control, L"");
        view.EnableField(field.control, true);
    }
    view.PumpPendingMessages();
}

void ReadConfigurationPanel(Hvx5170UtilAppCore& app, PanelView& view) {
    ResetConfigurationPanel(app, view);
    if (app.m_operatingMode >= 0) {
        panel_io::ReadFieldsInOrder(view, Panel(PanelId::Config));
    }
}

void StoreInFlash(Hvx5170UtilAppCore&, PanelView& view) {
    using namespace panel_io;
    view.SetValueText(control_id::kStatusField, L"");
    if (!Write(view, kConfiguration, config_setting::kPersistAll, 1)) {
        return;
    }
    view.SetValueText(control_id::kStatusField, kStoredInFlashText);
    std::uint32_t writes = 0;
    if (!Read(view, kConfiguration, config_setting::kFlashWrites, writes)) {
        return;
    }
    Show(view, Panel(PanelId::Config), Row(PanelId::Config, config_setting::kFlashWrites), writes);
}
