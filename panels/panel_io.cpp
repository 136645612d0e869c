#include "panels/panel_io.h"

namespace panel_io {

bool Read(PanelView& view, std::uint32_t category, std::uint32_t setting, std::uint64_t& value) {
    HvxResult result = HVX_OK;
    if (HvxSettingSize(category, setting) == 8) {
        result = HvxGetSetting64(setting, &value);
    } else {
        std::uint32_t value32 = 0;
        result = HvxGetSetting(category, setting, &value32);
        value = value32;
    }
    if (result != HVX_OK) {
        view.ShowReadError(category, setting, result);
        return false;
    }
    return true;
}

bool Read(PanelView& view, std::uint32_t category, std::uint32_t setting, std::uint32_t& value) {
    const HvxResult result = HvxGetSetting(category, setting, &value);
    if (result != HVX_OK) {
        view.ShowReadError(category, setting, result);
        return false;
    }
    return true;
}

bool Read(PanelView& view, const PanelTable& panel, const FieldRow& field, std::uint64_t& value) {
    return Read(view, panel.category, field.setting, value);
}

bool Write(PanelView& view, std::uint32_t category, std::uint32_t setting, std::int32_t value) {
    const HvxResult result = HvxSetSetting(category, setting, value);
    if (result != HVX_OK) {
        view.ShowHandlerError(result);
        return false;
    }
    return true;
}

void Put(PanelView& view, const PanelTable& panel, const FieldRow& field, std::uint64_t raw,
         std::uint64_t context) {
    view.ShowValue(ShowFieldValue(panel, field, raw, context));
}

void Show(PanelView& view, const PanelTable& panel, const FieldRow& field, std::uint64_t raw,
          std::uint64_t context) {
    Put(view, panel, field, raw, context);
    view.PumpPendingMessages();
}

void Withdraw(PanelView& view, const FieldRow& field) {
    view.SetValueText(field.control, L"");
    view.EnableField(field.control, false);
    view.EnableButton(field.writeButton, false);
}

void ResetReadOnlyPanel(PanelView& view, const PanelTable& panel, int operatingMode) {
    const bool normal = operatingMode == MODE_NORMAL;
    for (const FieldRow& field : panel.fields) {
        view.SetValueText(field.control, L"");
    }
    view.EnableButton(panel.readButton, normal);
    for (const FieldRow& field : panel.fields) {
        view.EnableField(field.control, normal);
    }
    view.PumpPendingMessages();
}

void ReadFieldsInOrder(PanelView& view, const PanelTable& panel) {
    for (const FieldRow& field : panel.fields) {
        std::uint64_t value = 0;
        if (!Read(view, panel, field, value)) {
            return;
        }
        Show(view, panel, field, value);
    }
}

}  // namespace panel_io
