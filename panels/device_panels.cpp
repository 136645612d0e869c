// Category 0x01 "Device properties" and category 0x02 "Overall configuration".
#include "display/connection_text.h"
#include "display/number_text.h"
#include "panels/panel_flows.h"
#include "panels/panel_io.h"

namespace {

constexpr std::uint32_t kDeviceProperties = 0x01;
constexpr std::uint32_t kConfiguration = 0x02;

constexpr int kDeviceFields[] = {1005, 1006, 1010, 1011, 1026, 1075, 1012, 1027};
constexpr int kVersionFields[] = {1005, 1006};   // not reported in firmware-upgrade mode
constexpr int kModeOneFields[] = {1010, 1011, 1026, 1075, 1012, 1027};

bool NormalOrUpgrade(int mode) {
    return mode == MODE_NORMAL || mode == MODE_FIRMWARE_UPGRADE;
}

}  // namespace

void ResetDevicePropertiesPanel(Hvx5170UtilAppCore& app, PanelView& view) {
    const int mode = app.m_operatingMode;
    for (int field : kDeviceFields) {
        view.SetValueText(field, L"");
    }
    view.EnableButton(1007, NormalOrUpgrade(mode));
    for (int field : kVersionFields) {
        view.EnableField(field, mode == MODE_NORMAL);
    }
    for (int field : kModeOneFields) {
        view.EnableField(field, NormalOrUpgrade(mode));
    }
    view.EnableButton(1038, NormalOrUpgrade(mode));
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
        if (!Read(view, kDeviceProperties, 1, value)) {
            return;
        }
        Show(view, 1005, ShortVersionText(static_cast<std::int32_t>(value)));
        const bool read = Read(view, kDeviceProperties, 3, value);
        app.m_firmwareVersion = static_cast<std::int32_t>(value);
        if (!read) {
            return;
        }
        Show(view, 1006, VersionText(app.m_firmwareVersion, 10));
    }
    if (!NormalOrUpgrade(mode)) {
        return;
    }
    if (!Read(view, kDeviceProperties, 4, value)) {
        return;
    }
    Show(view, 1010, GroupedNumberUnsigned(value));

    std::uint32_t type = 0;
    std::uint32_t subtype = 0;
    if (!Read(view, kDeviceProperties, 5, type) || !Read(view, kDeviceProperties, 11, subtype)) {
        return;
    }
    Show(view, 1011, TypeLabelText(type, subtype));

    const bool read = Read(view, kDeviceProperties, 6, value);
    app.m_hardwareRevision = static_cast<std::int32_t>(value);
    if (!read) {
        return;
    }
    Show(view, 1026, VersionText(app.m_hardwareRevision, 100));

    if (!Read(view, kDeviceProperties, 7, value)) {
        return;
    }
    Show(view, 1075, ShortVersionText(static_cast<std::int32_t>(value)));
    if (!Read(view, kDeviceProperties, 8, value)) {
        return;
    }
    Show(view, 1012, ProductionDateText(value));
    if (!Read(view, kDeviceProperties, 9, value)) {
        return;
    }
    Show(view, 1027, HexByteText(value));
}

void ResetConfigurationPanel(Hvx5170UtilAppCore&, PanelView& view) {
    for (int field : {1073, 1015}) {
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
    if (!Read(view, kConfiguration, 3, value)) {
        return;
    }
    Show(view, 1073, DecimalText(static_cast<std::int32_t>(value)));
    if (!Read(view, kConfiguration, 5, value)) {
        return;
    }
    Show(view, 1015, DecimalText(static_cast<std::int32_t>(value)));
}

void StoreInFlash(Hvx5170UtilAppCore&, PanelView& view) {
    using namespace panel_io;
    view.SetValueText(1001, L"");
    if (!Write(view, kConfiguration, 4, 1)) {
        return;
    }
    view.SetValueText(1001, kStoredInFlashText);
    std::uint32_t writes = 0;
    if (!Read(view, kConfiguration, 5, writes)) {
        return;
    }
    Show(view, 1015, DecimalText(static_cast<std::int32_t>(writes)));
}
