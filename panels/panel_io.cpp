#include "panels/panel_io.h"

namespace panel_io {

bool Read(PanelView& view, std::uint32_t category, std::uint32_t setting, std::uint32_t& value) {
    const HvxResult result = HvxGetSetting(category, setting, &value);
    if (result != HVX_OK) {
        view.ShowHandlerError(result);
        return false;
    }
    return true;
}

bool Read64(PanelView& view, std::uint32_t setting, std::uint64_t& value) {
    const HvxResult result = HvxGetSetting64(setting, &value);
    if (result != HVX_OK) {
        view.ShowHandlerError(result);
        return false;
    }
    return true;
}

bool Write(PanelView& view, std::uint32_t category, std::uint32_t setting, std::int32_t value) {
    const HvxResult result = HvxSetSetting(category, setting, value);
    if (result != HVX_OK) {
        view.ShowHandlerError(result);
        return false;
    }
    return true;
}

void Show(PanelView& view, int control, const std::wstring& text) {
    view.SetValueText(control, text);
    view.PumpPendingMessages();
}

void Withdraw(PanelView& view, int field, int writeButton) {
    view.SetValueText(field, L"");
    view.EnableField(field, false);
    view.EnableButton(writeButton, false);
}

}  // namespace panel_io
