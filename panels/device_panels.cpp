// Category 0x01 "Device properties" and category 0x02 "Overall configuration".
#include "display/connection_text.h"
#include "display/number_text.h"
#include "panels/panel_flows.h"
#include "panels/panel_io.h"
#include "protocol/setting_ids.h"
#include "resources/control_ids.h"

namespace id = control_id;

namespace {

using category::kConfiguration;
using category::kDeviceProperties;

constexpr int kDeviceFields[] = {id::kFpgaVersion, id::kFirmwareVersion, id::kSerialNumber,
    id::kModuleType, id::kHardwareRevision, id::kBootloaderVersion, id::kProductionDate,
    id::kI2cAddress};
constexpr int kVersionFields[] = {id::kFpgaVersion,
    id::kFirmwareVersion};   // not reported in firmware-upgrade mode
constexpr int kModeOneFields[] = {id::kSerialNumber, id::kModuleType, id::kHardwareRevision,
    id::kBootloaderVersion, id::kProductionDate, id::kI2cAddress};

bool NormalOrUpgrade(int mode) {
    return mode == MODE_NORMAL || mode == MODE_FIRMWARE_UPGRADE;
}

}  // namespace

void ResetDevicePropertiesPanel(Hvx5170UtilAppCore& app, PanelView& view) {
    const int mode = app.m_operatingMode;
    for (int field : kDeviceFields) {
        view.SetValueText(field, L"");
    }
    view.EnableButton(id::kDeviceReadButton, NormalOrUpgrade(mode));
    for (int field : kVersionFields) {
        view.EnableField(field, mode == MODE_NORMAL);
    }
    for (int field : kModeOneFields) {
        view.EnableField(field, NormalOrUpgrade(mode));
    }
    view.EnableButton(id::kI2cAddressWrite, NormalOrUpgrade(mode));
    view.PumpPendingMessages();
}

void ReadDevicePropertiesPanel(Hvx5170UtilAppCore& app, PanelView& view) {
    using namespace panel_io;
    ResetDevicePropertiesPanel(app, view);
    const int mode = app.m_operatingMode;
    if (mode < 0) {
        return;
    }
    std::uint32_t value = 0;
    if (mode == MODE_NORMAL) {
        if (!Read(view, kDeviceProperties, device_setting::kFpgaVersion, value)) {
            return;
        }
        Show(view, id::kFpgaVersion, ShortVersionText(static_cast<std::int32_t>(value)));
        const bool read = Read(view, kDeviceProperties, device_setting::kFirmwareVersion, value);
        app.m_firmwareVersion = static_cast<std::int32_t>(value);
        if (!read) {
            return;
        }
        Show(view, id::kFirmwareVersion, VersionText(app.m_firmwareVersion, 10));
    }
    if (!NormalOrUpgrade(mode)) {
        return;
    }
    if (!Read(view, kDeviceProperties, device_setting::kSerialNumber, value)) {
        return;
    }
    Show(view, id::kSerialNumber, GroupedNumberUnsigned(value));

    std::uint32_t type = 0;
    std::uint32_t subtype = 0;
    if (!Read(view, kDeviceProperties, device_setting::kType, type) || !Read(view,
        kDeviceProperties, device_setting::kSubtype, subtype)) {
        return;
    }
    Show(view, id::kModuleType, TypeLabelText(type, subtype));

    const bool read = Read(view, kDeviceProperties, device_setting::kHardwareRevision, value);
    app.m_hardwareRevision = static_cast<std::int32_t>(value);
    if (!read) {
        return;
    }
    Show(view, id::kHardwareRevision, VersionText(app.m_hardwareRevision, 100));

    if (!Read(view, kDeviceProperties, device_setting::kBootloaderVersion, value)) {
        return;
    }
    Show(view, id::kBootloaderVersion, ShortVersionText(static_cast<std::int32_t>(value)));
    if (!Read(view, kDeviceProperties, device_setting::kProductionDate, value)) {
        return;
    }
    Show(view, id::kProductionDate, ProductionDateText(value));
    if (!Read(view, kDeviceProperties, device_setting::kI2cAddress, value)) {
        return;
    }
    Show(view, id::kI2cAddress, HexByteText(value));
}

void ResetConfigurationPanel(Hvx5170UtilAppCore&, PanelView& view) {
    for (int field : {id::kVolatileSettings, id::kFlashWrites}) {
        view.SetValueText(field, L"");
        view.EnableField(field, true);
    }
    view.PumpPendingMessages();
}

void ReadConfigurationPanel(Hvx5170UtilAppCore& app, PanelView& view) {
    using namespace panel_io;
    ResetConfigurationPanel(app, view);
    if (app.m_operatingMode < 0) {
        return;
    }
    std::uint32_t value = 0;
    if (!Read(view, kConfiguration, config_setting::kVolatileStorage, value)) {
        return;
    }
    Show(view, id::kVolatileSettings, DecimalText(static_cast<std::int32_t>(value)));
    if (!Read(view, kConfiguration, config_setting::kFlashWrites, value)) {
        return;
    }
    Show(view, id::kFlashWrites, DecimalText(static_cast<std::int32_t>(value)));
}

void StoreInFlash(Hvx5170UtilAppCore&, PanelView& view) {
    using namespace panel_io;
    view.SetValueText(id::kStatusField, L"");
    if (!Write(view, kConfiguration, config_setting::kPersistAll, 1)) {
        return;
    }
    view.SetValueText(id::kStatusField, kStoredInFlashText);
    std::uint32_t writes = 0;
    if (!Read(view, kConfiguration, config_setting::kFlashWrites, writes)) {
        return;
    }
    Show(view, id::kFlashWrites, DecimalText(static_cast<std::int32_t>(writes)));
}
